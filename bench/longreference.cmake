pkg_check_modules(XQ_BENCH_SNDFILE_LONGREFERENCE REQUIRED IMPORTED_TARGET sndfile)
xq_bench(longreference SOURCES ${CMAKE_CURRENT_LIST_DIR}/LongReferenceImportBench.cpp
         LINKS targets resources_embedded PkgConfig::XQ_BENCH_SNDFILE_LONGREFERENCE)
