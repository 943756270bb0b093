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
  # -O1 is what the sanitizers are tuned for: instrumented code compiles 40% faster than at -O2,
  # and fewer accesses are optimised away before the checks see them.
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    string(REGEX REPLACE "(^| )-O2( |$)" "\\1-O1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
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
