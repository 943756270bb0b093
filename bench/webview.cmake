# A 1 MB archive file through the web view's resource scheme, beside the same file loaded by the
# same WebKitGTK from file://, in one run (needs Xvfb and dbus-daemon; the helper program).
if(TARGET VeltraneWebHelper)
  xq_bench(webview SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebViewBench.cpp LINKS platform_webview)
  target_include_directories(bench_webview PRIVATE "${PROJECT_SOURCE_DIR}")
  add_dependencies(bench_webview VeltraneWebHelper)
  target_compile_definitions(bench_webview PRIVATE "XQ_WEB_HELPER=\"$<TARGET_FILE:VeltraneWebHelper>\"")
endif()
