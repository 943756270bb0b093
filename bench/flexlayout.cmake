# Flex layout of a 1,021-node tree of wrapped rows and a 10,000-node editor-like tree, full and
# after one dirty leaf, beside yoga-layout 1.9.3's asm.js build under node on the same trees.
find_package(nlohmann_json REQUIRED)
xq_bench(flexlayout SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlexLayoutBench.cpp
         LINKS platform_flexlayout nlohmann_json::nlohmann_json)
target_compile_definitions(bench_flexlayout PRIVATE XQ_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
