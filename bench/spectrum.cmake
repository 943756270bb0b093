# The smoothed spectrum calculator beside FFTW on the same windowed frame; the spectrum statistics
# analyzer per minute of audio beside bare FFTW short-time magnitudes.
pkg_check_modules(XQ_BENCH_SPECTRUM_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
xq_bench(spectrum SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpectrumBench.cpp
         LINKS dsp_meters dsp_filters dsp_blocks dsp_fft PkgConfig::XQ_BENCH_SPECTRUM_FFTW3F)
# The peers' square roots vectorise as the calculator's do (dsp_meters builds the same way).
target_compile_options(bench_spectrum PRIVATE -fno-math-errno)
