# Element framework: per-block overhead and parameter dispatch beside bare loops and std::function.
xq_bench(element SOURCES ${CMAKE_CURRENT_LIST_DIR}/ElementBench.cpp LINKS dsp_element)
