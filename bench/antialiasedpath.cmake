# Anti-aliased path fill and stroke through the render helper beside cairo drawing the same paths.
pkg_check_modules(XQ_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(antialiasedpath SOURCES ${CMAKE_CURRENT_LIST_DIR}/AntialiasedPathBench.cpp
         LINKS canvas_draw PkgConfig::XQ_BENCH_CAIRO)
