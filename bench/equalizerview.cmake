# The EQ display's frame at 1000 x 400 with eight bands and the pre-spectrum, at scale 1 and 2, and
# its curve evaluation alone, beside scipy's sosfreqz on the same frequency grid (timed by Debian's
# Python itself) and Cairo stroking the same polylines.
pkg_check_modules(XQ_BENCH_EQVIEW_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(equalizerview SOURCES ${CMAKE_CURRENT_LIST_DIR}/EqualizerViewBench.cpp
                               ${PROJECT_SOURCE_DIR}/tools/testsupport/TempFolder.cpp
         LINKS editor_eq editor_eqcontrol editor_rodedo glass_plot glass_core dsp_chain dsp_host dsp_eq canvas_core
               resources_embedded PkgConfig::XQ_BENCH_EQVIEW_CAIRO)
target_include_directories(bench_equalizerview PRIVATE "${PROJECT_SOURCE_DIR}")
