# The SVG reader on a set of generated icon files, in bytes and vertices per second, beside librsvg
# loading the same files into its document tree without rendering them.
pkg_check_modules(XQ_BENCH_RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
xq_bench(svg SOURCES ${CMAKE_CURRENT_LIST_DIR}/SvgBench.cpp LINKS canvas_draw PkgConfig::XQ_BENCH_RSVG)
