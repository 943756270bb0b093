# The palette quantiser and the animated GIF writer on one 600x400 frame, beside Pillow's quantize
# and GIF save on the same generated frame (timed by Debian's Python itself).
xq_bench(gif SOURCES ${CMAKE_CURRENT_LIST_DIR}/GifBench.cpp LINKS canvas_image_files)
target_compile_definitions(bench_gif PRIVATE XQ_BENCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
