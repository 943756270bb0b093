# Repainting a list box of 3,000 rows beside cairo drawing the same visible rows.
pkg_check_modules(XQ_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
xq_bench(listbox SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListBoxBench.cpp
         LINKS canvas_widgets canvas_native canvas_core canvas_draw PkgConfig::XQ_BENCH_CAIRO)
