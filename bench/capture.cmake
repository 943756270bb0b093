# The capture device's packet path from an in-process source, beside libsoxr converting the same
# fragments; and capture's CPU against the sound server's own resampling.
pkg_check_modules(XQ_SOXR_CAPTURE_BENCH REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(XQ_PULSE_SIMPLE_BENCH REQUIRED IMPORTED_TARGET libpulse-simple)
xq_bench(capture SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaptureBench.cpp
         LINKS standalone PkgConfig::XQ_SOXR_CAPTURE_BENCH PkgConfig::XQ_PULSE_SIMPLE_BENCH)
target_include_directories(bench_capture PRIVATE "${PROJECT_SOURCE_DIR}")
