# One node-drag move over an 8-band equalizer, delegate to designed coefficients, beside a plain
# loop of cookbook biquads for the same bands.
xq_bench(nodedrag SOURCES ${CMAKE_CURRENT_LIST_DIR}/NodeDragBench.cpp
                          ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
         LINKS editor_eq editor_eqcontrol editor_rodedo glass_plot dsp_eq canvas_core)
target_include_directories(bench_nodedrag PRIVATE "${PROJECT_SOURCE_DIR}")
