# The whole chain per block through the core library's exported entry, as tools/corehost drives it:
# thread CPU time of each of 10,000 blocks (median, p99) and the allocations the blocks make.
if(TARGET VeltraneCore AND TARGET corehost_host)
  xq_bench(corechain SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoreChainBench.cpp
                             ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
           LINKS corehost_host)
  target_include_directories(bench_corechain PRIVATE "${PROJECT_SOURCE_DIR}")
  # The core resolves operator new against the program's counting one only when the program exports it.
  set_target_properties(bench_corechain PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(bench_corechain VeltraneCore)
  target_compile_definitions(bench_corechain PRIVATE XQ_DEFAULT_CORE_LIBRARY="$<TARGET_FILE:VeltraneCore>")
endif()
