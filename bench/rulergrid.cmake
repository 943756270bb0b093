# A full repaint of a Glass grid with a ruler beside the same background, lines and texts drawn
# with Cairo and HarfBuzz called directly.
pkg_check_modules(XQ_BENCH_RULERGRID REQUIRED IMPORTED_TARGET cairo freetype2 harfbuzz)
xq_bench(rulergrid SOURCES ${CMAKE_CURRENT_LIST_DIR}/RulerGridBench.cpp LINKS glass_plot PkgConfig::XQ_BENCH_RULERGRID)
target_include_directories(bench_rulergrid PRIVATE "${PROJECT_SOURCE_DIR}")
