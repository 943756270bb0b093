# Opening the product's editor window (to its first painted frame) and its resident memory, beside
# the editor's bare Glass window over the same instance.
if(TARGET corehost_host)
  xq_bench(mainwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowBench.cpp
                              ${PROJECT_SOURCE_DIR}/tools/testsupport/TempFolder.cpp
           LINKS PluginCore_Library corehost_host resources_embedded)
  target_include_directories(bench_mainwindow PRIVATE "${PROJECT_SOURCE_DIR}")
endif()
