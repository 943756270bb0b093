# g++ collects garbage each time its heap has doubled from 128 MB; a batch of sources grows to one
# or two gigabytes, and the collections take a tenth of its time. From 1 GB they start later, for
# about a fifth more memory; the code made is the same.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:--param=ggc-min-heapsize=1048576>)
endif()

# xq_library(NAME <target> [HOT] [SOURCES ...] [LINKS ...] [OPTIONS ...])
#   One static library per folder: every .cpp of the folder (and of its detail/ sub-folder)
#   is compiled in unless SOURCES lists them. Headers are included from the project root,
#   e.g. #include "XqBase/common/String.h". HOT marks numeric code that is built at -O3 in
#   optimised trees and at -O1 in the sanitized ones (whose other code is unoptimised under
#   AddressSanitizer, and also -O1 under ThreadSanitizer). OPTIONS are
#   the folder's own code options.
function(xq_library)
  cmake_parse_arguments(ARG "HOT" "NAME" "SOURCES;LINKS;PRIVATE_LINKS;OPTIONS" ${ARGN})
  # LINKS names every project library the folder's code uses; nothing is linked only when present.
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "xq_library(${ARG_NAME}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp")
  endif()
  if(NOT ARG_SOURCES)
    # Header-only (or not yet filled) folder.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_LINKS} ${ARG_PRIVATE_LINKS})
    return()
  endif()
  # The sources are added at the end of the folder's CMakeLists.txt, once it has set whatever
  # source properties keep a source out of the batches.
  add_library(${ARG_NAME} STATIC)
  list(JOIN ARG_SOURCES "|" sources)
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL _xq_library_sources [[${ARG_NAME}]] [[${sources}]])")
  target_include_directories(${ARG_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  if(ARG_HOT AND NOT XQ_SANITIZE)
    target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O3>)
  elseif(ARG_HOT AND NOT XQ_SANITIZE MATCHES "fuzzer")
    # The address-sanitized tree's own level is -O0; the fuzzers' tree chooses its level for every
    # folder.
    target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  endif()
  target_compile_options(${ARG_NAME} PRIVATE ${ARG_OPTIONS})
  xq_warnings(${ARG_NAME})
  # The precompiled header is built with the libraries' common options: a folder's own options, or
  # a hot folder's level in a RelWithDebInfo tree (Release is -O3 throughout), would not match it.
  if(NOT ARG_OPTIONS AND (NOT ARG_HOT OR CMAKE_BUILD_TYPE STREQUAL "Release"))
    _xq_library_precompiled(${ARG_NAME})
  endif()
endfunction()

function(_xq_library_sources target sources)
  string(REPLACE "|" ";" sources "${sources}")
  # A source with code options of its own would not match the precompiled header's.
  foreach(file IN LISTS sources)
    get_source_file_property(options "${file}" COMPILE_OPTIONS)
    get_source_file_property(flags "${file}" COMPILE_FLAGS)
    if(options OR flags)
      set_source_files_properties("${file}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  _xq_batches(sources ${target} ${XQ_LIBRARY_BATCH_SIZE} ${sources})
  target_sources(${target} PRIVATE ${sources})
  _xq_batch_options(${target} ${XQ_LIBRARY_BATCH_SIZE})
endfunction()

# XQ_ONLY_TESTS_MATCHING=<word>: a tree that runs only the tests whose names hold <word> (the
# ThreadSanitizer tree runs the "Threaded" ones) adds only the test programs whose sources mention
# it; the target xq_test_programs builds those and what they need, nothing else.
set(XQ_ONLY_TESTS_MATCHING "" CACHE STRING "Add only the test programs whose sources mention this word")

# _xq_test_files(<out> <folder> <sources>...): the sources as absolute paths and the headers of
# the folder's tests/. What configure reads from them decides how the tree is built, so an edit to
# any of them configures the tree again.
function(_xq_test_files out folder)
  file(GLOB files "${folder}/tests/*.h")
  foreach(file IN LISTS ARGN)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${folder}")
    list(APPEND files "${file}")
  endforeach()
  set_property(DIRECTORY "${folder}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Sources are compiled several to a translation unit: most of a source's compile time goes to
# the same standard, Boost and project headers (and, in tests, GoogleTest) and their templates,
# which a batch parses and instantiates once. A source's file-scope names stay apart from its batch
# mates' only by being different, so two sources of one folder must not define the same name at
# file scope: helpers of one name are shared from a header or renamed, and a test source that
# shares such names keeps its code in a namespace named after the file (so do its using-declarations,
# which would make a batch mate's names ambiguous); a macro a source defines for itself is undefined
# at its end. A source with compile options or definitions of its own is compiled alone, as is one
# whose headers cannot meet another's (a library's global names against the project's namespaces):
# set its source property XQ_ALONE. Sixteen to a unit compile in a fifth less time than two units of
# eight, for about a tenth more memory (the largest units peak near 2.7 GB in the sanitized tree:
# eight at a time fit in 24 GB). The sizes have names of their own so that a tree configured when
# eight was the size takes the new one.
unset(XQ_LIBRARY_BATCH CACHE)
unset(XQ_TEST_BATCH CACHE)
set(XQ_LIBRARY_BATCH_SIZE 16 CACHE STRING "Library sources compiled as one translation unit (1: each alone)")
set(XQ_TEST_BATCH_SIZE 16 CACHE STRING "Test sources compiled as one translation unit (1: each alone)")

# _xq_batches(<out> <target> <size> <sources>...): the sources, batched. Each batch includes its
# sources by their path from the project root, so its text (and the compiler cache's hash of it)
# is the same in every clone.
function(_xq_batches out target size)
  if(NOT size GREATER 1)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(batched "")
  set(others "")
  foreach(file IN LISTS ARGN)
    get_filename_component(file "${file}" ABSOLUTE)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${file}")
    set(alone FALSE)
    foreach(property XQ_ALONE COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${file}" ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(file MATCHES "\\.cpp$" AND NOT relative MATCHES "^\\.\\." AND NOT alone)
      list(APPEND batched "${relative}")
    else()
      list(APPEND others "${file}")
    endif()
  endforeach()
  list(SORT batched)
  list(LENGTH batched count)
  set(result ${others})
  set(index 0)
  set(start 0)
  while(start LESS count)
    set(text "// Generated by cmake/XqTargets.cmake: sources compiled as one unit.\n")
    math(EXPR stop "${start} + ${size}")
    if(stop GREATER count)
      set(stop ${count})
    endif()
    set(at ${start})
    while(at LESS stop)
      list(GET batched ${at} relative)
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR at "${at} + 1")
    endwhile()
    set(batch "${CMAKE_CURRENT_BINARY_DIR}/${target}_batch${index}.cpp")
    file(GENERATE OUTPUT "${batch}" CONTENT "${text}")
    list(APPEND result "${batch}")
    math(EXPR index "${index} + 1")
    set(start ${stop})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_xq_batch_options target size)
  if(size GREATER 1)
    # g++ takes every included source for a header and warns about types in anonymous namespaces.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# _xq_test_code_options(<target>): how test code is compiled. Test code is glue around the
# libraries' code: optimising it buys little run time and costs a fifth (Release) to a third
# (sanitized) of a test batch's compile time. The libraries keep their optimisation.
function(_xq_test_code_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O0>)
  # At -O0 the per-access checks (null, alignment, dynamic type) double the size of test code and
  # add a third to its compile time; a null access in a test still stops it under AddressSanitizer,
  # and the libraries' own code keeps every check.
  if(XQ_SANITIZE MATCHES "undefined")
    target_compile_options(${target} PRIVATE
                           -fno-sanitize=vptr,alignment,null,nonnull-attribute,returns-nonnull-attribute)
  endif()
  xq_warnings(${target})
endfunction()

# Every test program includes one header precompiled once per tree (GoogleTest and the common
# standard headers, tools/testsupport/CommonTestHeaders.h): a test batch spends about an eighth of
# its compile time parsing them again otherwise. Every test source must be compiled with the
# programs' common options (g++ refuses a header built with others, -Winvalid-pch). The compiler
# cache keeps hitting with the header given by -include and -fpch-preprocess, and told to take a
# header's time macros and its definitions as they were.
option(XQ_TEST_PRECOMPILED "Test programs and libraries share precompiled headers" ON)
# CMake starts each precompiled header with "#pragma GCC system_header", which silences every
# warning of the project's own headers in it (tools/testsupport's) and of the templates they
# instantiate in each unit: they are compiled as any other header instead.
set(CMAKE_PCH_PROLOGUE "")
find_program(XQ_ENV env)
function(_xq_test_precompiled target)
  _xq_precompiled(made ${target} xq_test_precompiled tools/testsupport/CommonTestHeaders.h EXECUTABLE)
  if(made)
    # A program of its own, so that the header is built with the test programs' code options.
    target_link_libraries(xq_test_precompiled PRIVATE GTest::gtest)
    _xq_test_code_options(xq_test_precompiled)
  endif()
endfunction()

# Every library includes the standard headers most sources use (cmake/CommonLibraryHeaders.h),
# precompiled once per tree: parsing them takes about two seconds of every library batch. The
# header is built as a static library of its own, with the libraries' options; should a library's
# options still differ, g++ says so (invalid-pch) and parses the header as text. The fuzzers' tree
# (clang) has none, so a source that leans on the header for a standard include it lacks still
# fails to build there.
function(_xq_library_precompiled target)
  _xq_precompiled(made ${target} xq_library_precompiled cmake/CommonLibraryHeaders.h STATIC)
  if(made)
    xq_warnings(xq_library_precompiled)
    target_compile_options(xq_library_precompiled PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-error=invalid-pch>)
  endif()
  if(TARGET xq_library_precompiled)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-error=invalid-pch>)
  endif()
endfunction()

# _xq_precompiled(<made> <target> <holder> <header> EXECUTABLE|STATIC): <target> uses <header>
# (from the project root) precompiled in <holder>, a target of that kind made on first use; <made>
# tells the caller to give the new holder its targets' code options.
function(_xq_precompiled made target holder header kind)
  set(${made} FALSE PARENT_SCOPE)
  if(NOT XQ_TEST_PRECOMPILED OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(NOT TARGET ${holder})
    set(source "${PROJECT_BINARY_DIR}/${holder}.cpp")
    set(text "// Generated by cmake/XqTargets.cmake: holds a precompiled header.\n")
    if(kind STREQUAL "EXECUTABLE")
      string(APPEND text "int main() { return 0; }\n")
      add_executable(${holder} "${source}")
    else()
      add_library(${holder} STATIC "${source}")
    endif()
    file(GENERATE OUTPUT "${source}" CONTENT "${text}")
    target_include_directories(${holder} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_precompile_headers(${holder} PRIVATE "\"${header}\"")
    _xq_test_precompiled_cache(${holder})
    set(${made} TRUE PARENT_SCOPE)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
  _xq_test_precompiled_cache(${target})
endfunction()

function(_xq_test_precompiled_cache target)
  target_compile_options(${target} PRIVATE -fpch-preprocess)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND XQ_ENV)
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
                 "${XQ_ENV}" "CCACHE_SLOPPINESS=pch_defines,time_macros" ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endfunction()

# The font configuration every test program runs with (tools/testsupport writes it).
set(XQ_TEST_FONTCONFIG_FILE "${PROJECT_BINARY_DIR}/test-fonts/fonts.conf")

# xq_tests(NAME <executable> [SOURCES ...] [LINKS ...])
#   One GoogleTest executable per folder from tests/*.cpp, registered with CTest.
#   Tests find the python oracles and data through XqTest::TestDir() and XqTest::SourceDir().
function(xq_tests)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
  if(NOT XQ_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(XQ_ONLY_TESTS_MATCHING)
    _xq_test_files(files "${CMAKE_CURRENT_SOURCE_DIR}" ${ARG_SOURCES})
    set(mentioned FALSE)
    foreach(file IN LISTS files)
      file(STRINGS "${file}" hits REGEX "${XQ_ONLY_TESTS_MATCHING}" LIMIT_COUNT 1)
      if(hits)
        set(mentioned TRUE)
        break()
      endif()
    endforeach()
    if(NOT mentioned)
      return()
    endif()
    # Of the program's test sources only those that mention the word are compiled; sources
    # without tests of their own (shared fixtures) stay.
    set(kept "")
    foreach(file IN LISTS ARG_SOURCES)
      get_filename_component(file "${file}" ABSOLUTE)
      file(STRINGS "${file}" hits REGEX "${XQ_ONLY_TESTS_MATCHING}" LIMIT_COUNT 1)
      file(STRINGS "${file}" tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(" LIMIT_COUNT 1)
      if(hits OR NOT tests)
        list(APPEND kept "${file}")
      endif()
    endforeach()
    set(ARG_SOURCES ${kept})
  endif()
  _xq_batches(ARG_SOURCES ${ARG_NAME} ${XQ_TEST_BATCH_SIZE} ${ARG_SOURCES})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  _xq_batch_options(${ARG_NAME} ${XQ_TEST_BATCH_SIZE})
  _xq_test_code_options(${ARG_NAME})
  _xq_test_precompiled(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS} xq_testsupport GTest::gtest GTest::gtest_main)
  xq_test_paths(${ARG_NAME} "XQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "XQ_TEST_DIR=${CMAKE_CURRENT_SOURCE_DIR}/tests"
                "XQ_FONTCONFIG_FILE=${XQ_TEST_FONTCONFIG_FILE}" "XQ_BINARY_DIR=${PROJECT_BINARY_DIR}")
  # Deferred so that the folder's later xq_test_paths calls are in the table too.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _xq_test_paths_source [[${ARG_NAME}]])")
  # A test that calls GTEST_SKIP exits 0 like one that passed; ctest counts it as skipped by the
  # line gtest prints for it, and scripts/test fails a skip that its allow list does not excuse.
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(NOT TARGET xq_test_programs)
    add_custom_target(xq_test_programs)
  endif()
  add_dependencies(xq_test_programs ${ARG_NAME})
endfunction()

# xq_test_paths(<test target> NAME=VALUE...)
#   Paths (generator expressions allowed) that the program reads with XqTest::ConfiguredPath("NAME").
#   They go into one small source generated for the program at the end of its folder's
#   CMakeLists.txt, never into the test sources' compile commands: those then compile alike in
#   every clone and ccache shares them.
function(xq_test_paths target)
  # A tree without tests, or one that builds only some programs, has no such target.
  if(NOT TARGET ${target})
    return()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY XQ_TEST_PATHS ${ARGN})
endfunction()

function(_xq_test_paths_source target)
  get_target_property(entries ${target} XQ_TEST_PATHS)
  set(table "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^[^=]+" name "${entry}")
    string(REGEX REPLACE "^[^=]+=" "" value "${entry}")
    string(APPEND table "    {\"${name}\", R\"xqpath(${value})xqpath\"},\n")
  endforeach()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp")
  file(GENERATE OUTPUT "${source}" CONTENT
"// Generated by cmake/XqTargets.cmake: the paths this test program was configured with.
#include \"tools/testsupport/ConfiguredPaths.h\"

namespace XqTest::detail {
const ConfiguredPathEntry kConfiguredPaths[] = {
${table}    {nullptr, nullptr},
};
} // namespace XqTest::detail
")
  target_sources(${target} PRIVATE "${source}")
  # A table of strings: loading the program's precompiled headers would take longer than it.
  set_source_files_properties("${source}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
