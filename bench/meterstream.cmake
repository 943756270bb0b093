# One meter batch from one instance to another over the stand-in multiplexer, beside the same
# records packed and unpacked with plain msgpack-cxx and copied once.
if(TARGET XqDataMux)
  xq_bench(meterstream SOURCES ${CMAKE_CURRENT_LIST_DIR}/MeterStreamBench.cpp
                               ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
           LINKS messaging)
  target_include_directories(bench_meterstream PRIVATE "${PROJECT_SOURCE_DIR}")
  add_dependencies(bench_meterstream XqDataMux)
  target_compile_definitions(bench_meterstream PRIVATE XQ_DATAMUX_LIBRARY="$<TARGET_FILE:XqDataMux>")
endif()
