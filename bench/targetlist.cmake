# The target list panel rebuilt, laid out and drawn for 35, 200 and 1,000 rows, beside cairo drawing
# the same row rectangles and texts directly.
pkg_check_modules(XQ_BENCH_TARGETLIST_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(targetlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/TargetListBench.cpp
         LINKS editor_targetlist resources_embedded PkgConfig::XQ_BENCH_TARGETLIST_CAIRO)
