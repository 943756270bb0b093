# One step of the stand-in separation model through the project's inference beside the same
# model run by the runtime's JavaScript binding (both on the runtime that scripts/setup installed).
xq_bench(onnx SOURCES ${CMAKE_CURRENT_LIST_DIR}/OnnxInferenceBench.cpp LINKS ml resources_embedded)
target_compile_definitions(bench_onnx PRIVATE XQ_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                              XQ_BENCH_ONNXRUNTIME_DIR="${XQ_ONNXRUNTIME_DIR}")
