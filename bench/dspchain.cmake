# The plug-in's whole DSP chain (every module of the full set, stereo 48 kHz, 512-frame blocks) beside
# its equalizer alone, at defaults and with all eight bands dynamic.
xq_bench(dspchain SOURCES ${CMAKE_CURRENT_LIST_DIR}/DspChainBench.cpp LINKS dsp_chain dsp_eq dsp_host resources_embedded)
