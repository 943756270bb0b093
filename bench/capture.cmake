# The capture device's packet path from an in-process source, beside libsoxr converting the same
# fragments.
pkg_check_modules(XQ_SOXR_CAPTURE_BENCH REQUIRED IMPORTED_TARGET soxr)
xq_bench(capture SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaptureBench.cpp LINKS standalone PkgConfig::XQ_SOXR_CAPTURE_BENCH)
