# One resize step of an editor-sized Glass window (layout and repaint of 500 panes at 1600 × 1000,
# scale 1 and 2) beside the same step of a canvas window tree of 500 canvas windows.
xq_bench(glasswindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlassWindowBench.cpp
         LINKS glass_core canvas_native canvas_core canvas_draw)
target_include_directories(bench_glasswindow PRIVATE "${PROJECT_SOURCE_DIR}")
