# One wheel step and repaint of a Glass scroll view over 1,000 rows beside cairo drawing the same
# visible rows at the same offset.
pkg_check_modules(XQ_BENCH_SCROLL_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(scrollview SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScrollViewBench.cpp
         LINKS glass_controls canvas_draw canvas_core PkgConfig::XQ_BENCH_SCROLL_CAIRO)
target_include_directories(bench_scrollview PRIVATE "${PROJECT_SOURCE_DIR}")
