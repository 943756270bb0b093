# One spectrum view frame at 1200 x 600 (two 4096-point spectra analysed from a 60th of a second of
# audio, the difference spectrum and curve, the grid and both rulers) beside Cairo and HarfBuzz
# drawing the same background, lines, curves and texts directly.
pkg_check_modules(XQ_BENCH_SPECTRUMVIEW REQUIRED IMPORTED_TARGET cairo freetype2 harfbuzz)
xq_bench(spectrumview SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpectrumViewBench.cpp
                              ${PROJECT_SOURCE_DIR}/tools/testsupport/AllocationCounter.cpp
         LINKS glass_plot canvas_native canvas_core PkgConfig::XQ_BENCH_SPECTRUMVIEW)
target_include_directories(bench_spectrumview PRIVATE "${PROJECT_SOURCE_DIR}")
