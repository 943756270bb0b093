# Filter responses on a pixel grid through the spectrum view services beside a plain complex
# biquad loop, and a filled and stroked curve through the curve view beside raw Cairo.
pkg_check_modules(XQ_BENCH_CURVE_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(curve SOURCES ${CMAKE_CURRENT_LIST_DIR}/CurveBench.cpp
                       ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
         LINKS glass_plot canvas_core canvas_draw dsp_blocks PkgConfig::XQ_BENCH_CURVE_CAIRO)
target_include_directories(bench_curve PRIVATE "${PROJECT_SOURCE_DIR}")
