xq_bench(signal SOURCES ${CMAKE_CURRENT_LIST_DIR}/SignalBench.cpp LINKS controller)
