pkg_check_modules(XQ_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
xq_bench(audiodecode SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioDecodeBench.cpp LINKS audio_decode PkgConfig::XQ_BENCH_SNDFILE)
