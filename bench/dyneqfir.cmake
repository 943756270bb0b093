# The dynamic equalizer's FIR mode (8 dynamic bands, stereo; 4096 taps at 48 kHz, 16384 taps at
# 192 kHz) beside FFTW overlap-add with one fixed kernel of the same length.
pkg_check_modules(XQ_BENCH_DYNEQFIR_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
xq_bench(dyneqfir SOURCES ${CMAKE_CURRENT_LIST_DIR}/DynamicEqFirBench.cpp
         LINKS dsp_eq dsp_host dsp_blocks dsp_filters dsp_fft PkgConfig::XQ_BENCH_DYNEQFIR_FFTW3F)
