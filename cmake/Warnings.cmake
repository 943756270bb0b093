# Warnings are on for the project's own code and kept clean.
set(XQ_WARNING_FLAGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
    -Wno-missing-field-initializers)
option(XQ_WERROR "Treat warnings as errors" ON)
if(XQ_WERROR)
  list(APPEND XQ_WARNING_FLAGS -Werror)
endif()

function(xq_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${XQ_WARNING_FLAGS}>)
endfunction()
