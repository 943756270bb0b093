# Equalizer band designs and the smoothed state-variable cascade beside direct-form biquad cascades.
xq_bench(eqdesign SOURCES ${CMAKE_CURRENT_LIST_DIR}/EqDesignBench.cpp LINKS dsp_filters dsp_fft dsp_blocks)
