# The remote equalizer's per-call sampling-rate read beside its cached rate.
xq_bench(remoteeq SOURCES ${CMAKE_CURRENT_LIST_DIR}/RemoteEqBench.cpp LINKS editor_eqcontrol messaging)
add_dependencies(bench_remoteeq XqDataMux)
target_compile_definitions(bench_remoteeq PRIVATE XQ_DATAMUX_LIBRARY="$<TARGET_FILE:XqDataMux>")
