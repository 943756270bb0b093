xq_bench(crossover SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrossoverBench.cpp LINKS dsp_filters)
