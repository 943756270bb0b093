# The hybrid dynamic equalizer (8 dynamic bands, stereo 48 kHz) beside a plain direct-form biquad
# cascade with one envelope follower per band.
xq_bench(dynamiceq SOURCES ${CMAKE_CURRENT_LIST_DIR}/DynamicEqBench.cpp LINKS dsp_eq dsp_host dsp_blocks dsp_filters)
