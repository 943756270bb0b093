# The polygon set operation beside libpolyclipping on the same 1000-edge polygons.
pkg_check_modules(XQ_BENCH_POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
xq_bench(polygon SOURCES ${CMAKE_CURRENT_LIST_DIR}/PolygonBench.cpp LINKS dsp_blocks PkgConfig::XQ_BENCH_POLYCLIPPING)
