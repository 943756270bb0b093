# Warnings are on for the project's own code and kept clean.
set(XQ_WARNING_FLAGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
    -Wno-missing-field-initializers)
option(XQ_WERROR "Treat warnings as errors" ON)
if(XQ_WERROR)
  list(APPEND XQ_WARNING_FLAGS -Werror)
endif()
# The sanitizers' instrumentation changes what g++'s flow analysis sees and gives false
# uninitialised-use and overflow reports (a moved-from gradient's vector in a property default under
# the address sanitizer at -O1, say) in code the Release tree checks cleanly with these on.
if(XQ_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND XQ_WARNING_FLAGS -Wno-maybe-uninitialized -Wno-stringop-overflow -Wno-restrict
       -Wno-array-bounds)
endif()

function(xq_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${XQ_WARNING_FLAGS}>)
endfunction()
