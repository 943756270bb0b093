find_package(PkgConfig REQUIRED)
pkg_check_modules(XQ_BENCH_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
xq_bench(loudness SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoudnessBench.cpp LINKS dsp_blocks PkgConfig::XQ_BENCH_EBUR128)
