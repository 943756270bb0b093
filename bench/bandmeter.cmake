# The band meter per animation frame: its analysis of one 800-frame block at 48 kHz beside numpy's
# rfft and smoothing of the same frame, and its drawing at 800x300 (scale 1 and 2) beside cairo
# stroking the same 2049-point curve with the same gradient.
pkg_check_modules(XQ_BENCH_BANDMETER_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(bandmeter SOURCES ${CMAKE_CURRENT_LIST_DIR}/BandMeterBench.cpp
                           ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
         LINKS editor_screens PkgConfig::XQ_BENCH_BANDMETER_CAIRO)
target_include_directories(bench_bandmeter PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(bench_bandmeter PRIVATE XQ_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
