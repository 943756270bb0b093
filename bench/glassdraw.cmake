# A Glass frame drawn through the draw context beside the same frame drawn with Cairo and
# HarfBuzz directly.
pkg_check_modules(XQ_BENCH_GLASS_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft freetype2 harfbuzz)
xq_bench(glassdraw SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlassDrawBench.cpp
                           ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
         LINKS glass_draw canvas_draw PkgConfig::XQ_BENCH_GLASS_CAIRO)
target_include_directories(bench_glassdraw PRIVATE "${PROJECT_SOURCE_DIR}")
