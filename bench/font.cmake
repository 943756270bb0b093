# Measuring and drawing labels with canvas fonts beside cairo's text operations on the same face.
pkg_check_modules(XQ_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(font SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontBench.cpp
         LINKS canvas_core canvas_draw PkgConfig::XQ_BENCH_CAIRO)
