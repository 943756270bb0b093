pkg_check_modules(XQ_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# libsndfile refuses a file of a million chunks; FFmpeg's demuxer is the peer that opens it.
pkg_check_modules(XQ_BENCH_AVFORMAT REQUIRED IMPORTED_TARGET libavformat libavutil)
xq_bench(audiodecode SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioDecodeBench.cpp LINKS audio_decode
         PkgConfig::XQ_BENCH_SNDFILE PkgConfig::XQ_BENCH_AVFORMAT)
