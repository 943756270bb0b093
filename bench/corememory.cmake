# Resident memory of idle and played plug-in instances made through the core library's entry,
# beside a process that only loaded the library.
if(TARGET VeltraneCore AND TARGET corehost_host)
  xq_bench(corememory SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoreMemoryBench.cpp LINKS corehost_host platform_memory)
  target_include_directories(bench_corememory PRIVATE "${PROJECT_SOURCE_DIR}")
  add_dependencies(bench_corememory VeltraneCore)
  target_compile_definitions(bench_corememory PRIVATE XQ_DEFAULT_CORE_LIBRARY="$<TARGET_FILE:VeltraneCore>")
endif()
