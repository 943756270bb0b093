# Meter result records beside plain msgpack-cxx MSGPACK_DEFINE_MAP structs of the same fields.
xq_bench(records SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordsBench.cpp LINKS messaging)
