# The EQ curve view updated and drawn for a frame beside raw Cairo stroking and filling the same
# curves.
pkg_check_modules(XQ_BENCH_EQCURVE_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(eqcurve SOURCES ${CMAKE_CURRENT_LIST_DIR}/EQCurveBench.cpp
                         ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
         LINKS glass_plot dsp_eq canvas_core canvas_draw dsp_blocks PkgConfig::XQ_BENCH_EQCURVE_CAIRO)
target_include_directories(bench_eqcurve PRIVATE "${PROJECT_SOURCE_DIR}")
