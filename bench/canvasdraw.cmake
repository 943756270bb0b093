# Canvas pixel fills, blends, blits and resampling beside cairo's image surface doing the same.
pkg_check_modules(XQ_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(canvasdraw SOURCES ${CMAKE_CURRENT_LIST_DIR}/CanvasDrawBench.cpp LINKS canvas_draw PkgConfig::XQ_BENCH_CAIRO)
