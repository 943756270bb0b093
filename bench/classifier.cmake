# One instrument and one genre prediction beside the same forward pass in numpy (run by Debian's
# Python on the same generated weights).
xq_bench(classifier SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClassifierBench.cpp LINKS ml)
target_compile_definitions(bench_classifier PRIVATE XQ_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
