xq_bench(chain SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChainBench.cpp LINKS tasks)
