# The PNG writer on 600x400 frames (many colours, and a 40-colour one that takes a palette), plain
# and with its settings search, beside Pillow's PNG save (timed by Debian's Python itself).
xq_bench(png SOURCES ${CMAKE_CURRENT_LIST_DIR}/PngBench.cpp LINKS canvas_image_files)
target_compile_definitions(bench_png PRIVATE XQ_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
