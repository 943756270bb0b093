# The standalone program in real time beside parec recording the same monitor: CPU per second of
# captured audio at 48 and 44.1 kHz, and the program's peak memory.
xq_bench(program SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramBench.cpp)
target_include_directories(bench_program PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(bench_program PRIVATE "XQ_VELTRANE_APP=\"$<TARGET_FILE:VeltraneApp>\"")
add_dependencies(bench_program VeltraneApp)
