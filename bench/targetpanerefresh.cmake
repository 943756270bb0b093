# The target pane's periodic re-read of the custom-target folder beside a plain listing of it.
xq_bench(targetpanerefresh SOURCES ${CMAKE_CURRENT_LIST_DIR}/TargetPaneRefreshBench.cpp LINKS targets)
