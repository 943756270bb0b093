# Saved-state JSON beside nlohmann-json, and the decibel kernels beside plain libm loops.
find_package(nlohmann_json REQUIRED)
xq_bench(state SOURCES ${CMAKE_CURRENT_LIST_DIR}/StateBench.cpp LINKS XqBase_Util nlohmann_json::nlohmann_json)
