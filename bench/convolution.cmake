pkg_check_modules(XQ_BENCH_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
xq_bench(convolution SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConvolutionBench.cpp
         LINKS dsp_fft zita-convolver PkgConfig::XQ_BENCH_FFTW3F)
