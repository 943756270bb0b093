# The IIR equalizer element (8 bells, stereo) beside plain direct-form biquad cascades, and the UI-side
# cost of preparing one band change beside the closed-form cookbook design.
xq_bench(equalizer SOURCES ${CMAKE_CURRENT_LIST_DIR}/EqualizerBench.cpp LINKS dsp_eq dsp_host dsp_blocks dsp_filters)
