# The animation renderer: its command queue beside boost's spsc_queue, the UI tick, frames drawn
# off-screen on Mesa beside the software fallback compositing the same layers, and texture uploads.
xq_bench(animation SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimationBench.cpp LINKS glass_animation canvas_native canvas_draw platform_gl)
