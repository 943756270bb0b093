# 1,000 Gets from a page in a Glass web view to an instance made through the core's entry and back,
# beside the same requests answered by the publisher called directly (needs Xvfb, dbus-daemon and
# the helper program).
if(TARGET VeltraneWebHelper AND TARGET corehost_host)
  xq_bench(webbridge SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebBridgeBench.cpp
           LINKS PluginCore_Library resources_embedded corehost_host glass_web canvas_x11)
  target_include_directories(bench_webbridge PRIVATE "${PROJECT_SOURCE_DIR}")
  add_dependencies(bench_webbridge VeltraneWebHelper)
  target_compile_definitions(bench_webbridge PRIVATE "XQ_WEB_HELPER=\"$<TARGET_FILE:VeltraneWebHelper>\"")
endif()
