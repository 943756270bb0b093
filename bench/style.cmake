# The style value readers against from_chars and strtof on the same numbers, and the float scale
# mappings against their formulas inline.
xq_bench(style SOURCES ${CMAKE_CURRENT_LIST_DIR}/StyleValueBench.cpp
                       ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
         LINKS glass_style)
target_include_directories(bench_style PRIVATE "${PROJECT_SOURCE_DIR}")
