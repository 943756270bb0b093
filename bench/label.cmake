# Glass label measurement, first and repeated, beside HarfBuzz shaping with FreeType glyph bounds
# of the same texts called directly.
pkg_check_modules(XQ_BENCH_LABEL_TEXT REQUIRED IMPORTED_TARGET freetype2 harfbuzz)
xq_bench(label SOURCES ${CMAKE_CURRENT_LIST_DIR}/LabelBench.cpp LINKS glass_controls PkgConfig::XQ_BENCH_LABEL_TEXT)
target_include_directories(bench_label PRIVATE "${PROJECT_SOURCE_DIR}")
