pkg_check_modules(XQ_BENCH_SNDFILE_COMPRESSED REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(XQ_BENCH_LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
xq_bench(compresseddecode SOURCES ${CMAKE_CURRENT_LIST_DIR}/CompressedDecodeBench.cpp
         LINKS audio_decode PkgConfig::XQ_BENCH_SNDFILE_COMPRESSED PkgConfig::XQ_BENCH_LIBAV)
