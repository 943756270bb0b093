# 100 scrub texts refreshed once per 60 Hz frame beside fmt::format and hb_shape of the same texts.
pkg_check_modules(XQ_BENCH_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
xq_bench(scrub_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScrubTextBench.cpp LINKS glass_controls PkgConfig::XQ_BENCH_HARFBUZZ)
target_include_directories(bench_scrub_text PRIVATE "${PROJECT_SOURCE_DIR}")
