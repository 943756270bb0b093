xq_bench(text SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextBench.cpp LINKS XqBase_common)
