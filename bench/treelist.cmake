# Relaying out a tree list of 10,000 nodes (no peer library lays out a tree of canvas rows; the
# plain pre-order walk of the same nodes is measured beside it as the floor).
xq_bench(treelist SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeListBench.cpp
         LINKS canvas_composite canvas_widgets canvas_native canvas_core canvas_draw)
