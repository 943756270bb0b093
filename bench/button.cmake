# Making Glass buttons (their 67 properties, primitive and children) beside bare property-holder
# registrations of the same 67 properties.
xq_bench(button SOURCES ${CMAKE_CURRENT_LIST_DIR}/ButtonBench.cpp
                        ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
         LINKS glass_controls)
target_include_directories(bench_button PRIVATE "${PROJECT_SOURCE_DIR}")
