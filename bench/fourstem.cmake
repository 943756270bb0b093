# One hop of the four-stem separator (44.1 kHz stereo, four stems) with a model that costs nothing,
# beside the same hop's transforms done by FFTW.
pkg_check_modules(FFTW3_FOURSTEM_BENCH REQUIRED IMPORTED_TARGET fftw3f)
xq_bench(fourstem SOURCES ${CMAKE_CURRENT_LIST_DIR}/FourStemSeparatorBench.cpp
         LINKS ml PkgConfig::FFTW3_FOURSTEM_BENCH)
