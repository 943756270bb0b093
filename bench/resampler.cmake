# The exported sample-rate converter beside libsoxr on the same conversions.
pkg_check_modules(XQ_SOXR_BENCH REQUIRED IMPORTED_TARGET soxr)
xq_bench(resampler SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResamplerBench.cpp LINKS dsp_filters PkgConfig::XQ_SOXR_BENCH)
