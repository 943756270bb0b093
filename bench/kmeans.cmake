xq_bench(kmeans SOURCES ${CMAKE_CURRENT_LIST_DIR}/KMeansBench.cpp LINKS XqBase_Math)
