# The audio cache's writes and byte form beside plain planar copies and msgpack-cxx's own packer.
xq_bench(audiocache SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioCacheBench.cpp LINKS dsp_chain)
