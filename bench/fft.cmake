# Real FFTs through the FFT pool and the vector layer, against FFTW called directly.
pkg_check_modules(FFTW3_BENCH REQUIRED IMPORTED_TARGET fftw3f)
xq_bench(fft SOURCES ${CMAKE_CURRENT_LIST_DIR}/FftBench.cpp LINKS XqBase_common platform_vector PkgConfig::FFTW3_BENCH)
