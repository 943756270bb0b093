# The whole editor's frame at 60 per second while audio plays (master update, layout, drawing of
# the dirty views, presenting) at 1370 x 675 and at scale 2, beside Cairo compositing the same
# frame's dirty rectangles into a surface of the same size.
if(TARGET corehost_host)
  pkg_check_modules(XQ_BENCH_REDRAW_CAIRO REQUIRED IMPORTED_TARGET cairo)
  xq_bench(editorredraw SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorRedrawBench.cpp
           LINKS PluginCore_Library corehost_host resources_embedded PkgConfig::XQ_BENCH_REDRAW_CAIRO)
  target_include_directories(bench_editorredraw PRIVATE "${PROJECT_SOURCE_DIR}")
endif()
