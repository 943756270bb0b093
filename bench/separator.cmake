# One hop of the spectral source separator (the vocal configuration at 48 kHz), with a model step
# of our own and with the stand-in ONNX model, beside the same hop's transforms done by FFTW.
pkg_check_modules(FFTW3_SEPARATOR_BENCH REQUIRED IMPORTED_TARGET fftw3f)
xq_bench(separator SOURCES ${CMAKE_CURRENT_LIST_DIR}/SeparatorBench.cpp
         LINKS ml resources_embedded PkgConfig::FFTW3_SEPARATOR_BENCH)
target_compile_definitions(bench_separator PRIVATE XQ_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                   XQ_BENCH_ONNXRUNTIME_DIR="${XQ_ONNXRUNTIME_DIR}")
