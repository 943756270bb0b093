# The buffer profiler's cost per block (off, alerts only, logging) beside a bare pair of clock reads.
xq_bench(profiler SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProfilerBench.cpp LINKS XqBase_common)
