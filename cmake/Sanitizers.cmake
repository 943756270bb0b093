# XQ_SANITIZE=address,undefined (or thread) builds every target with those sanitizers.
set(XQ_SANITIZE "" CACHE STRING "Comma-separated sanitizers (address,undefined or thread)")
if(XQ_SANITIZE)
  set(xq_sanitizers ${XQ_SANITIZE})
  if(XQ_SANITIZE MATCHES "undefined")
    # Not part of "undefined": a float converted to an integer that cannot hold it.
    string(APPEND xq_sanitizers ",float-cast-overflow")
  endif()
  add_compile_options(-fsanitize=${xq_sanitizers} -fno-omit-frame-pointer)
  if(XQ_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined,float-cast-overflow)
    # A null access already stops the program under AddressSanitizer, and x86 reads misaligned data
    # as it is; checking both at every access costs a fifth of this tree's compile time. The
    # fuzzers' tree (clang) keeps them for the readers of outside input.
    if(NOT XQ_SANITIZE MATCHES "fuzzer")
      add_compile_options(-fno-sanitize=null,alignment)
    endif()
  endif()
  add_link_options(-fsanitize=${xq_sanitizers})
  add_compile_definitions(XQ_SANITIZED=1)
  # Line tables are all a sanitizer report needs; full debug info costs a fifth more compile time.
  # Unoptimised, instrumented code compiles in 40% less time than at -O1 under AddressSanitizer,
  # and no access is optimised away before the checks see it; the hot folders' numeric code keeps
  # -O1 (xq_library), where that tree's run time lies. The thread-sanitized tree runs every test
  # that starts a thread, the plug-in's editors under a display among them: its code at -O1 runs
  # those in 45% less time than at -O0, for about as much compile time. (The fuzzers' tree sets
  # its own level.)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    if(XQ_SANITIZE MATCHES "thread")
      string(REGEX REPLACE "(^| )-O[12]( |$)" "\\1-O1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
             "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    elseif(NOT XQ_SANITIZE MATCHES "fuzzer")
      string(REGEX REPLACE "(^| )-O[12]( |$)" "\\1-O0\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
             "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    endif()
  endforeach()
  # Compressed debug sections: the sanitized trees are most of the build's disk use, and the
  # sanitizers' symbolizer reads compressed line tables.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-gz)
    add_link_options(-gz)
  endif()
endif()

# Release builds keep their assertions.
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
