# Page faults on the audio thread while both recorders record, beside plain appends to fresh caches.
xq_bench(recorderfaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecorderFaultsBench.cpp LINKS dsp_chain)
target_include_directories(bench_recorderfaults PRIVATE "${PROJECT_SOURCE_DIR}")
