# The FIR equalizer element (stereo, 4096 and 16384 taps, host blocks of 128 to 8192 frames) beside
# zita-convolver running the same kernel with the same quantum.
xq_bench(fireq SOURCES ${CMAKE_CURRENT_LIST_DIR}/FirEqualizerBench.cpp
         LINKS dsp_eq dsp_host dsp_blocks dsp_filters dsp_fft zita-convolver)
