# Lite protocol messages and the lite publisher beside msgpack-cxx structs of the same records.
xq_bench(lite SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiteBench.cpp LINKS messaging)
