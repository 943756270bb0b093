# xq_library(NAME <target> [SOURCES ...] [LINKS ...])
#   One static library per folder: every .cpp of the folder (and of its detail/ sub-folder)
#   is compiled in unless SOURCES lists them. Headers are included from the project root,
#   e.g. #include "XqBase/common/String.h".
function(xq_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp")
  endif()
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  xq_warnings(${ARG_NAME})
endfunction()

# xq_tests(NAME <executable> [SOURCES ...] [LINKS ...])
#   One GoogleTest executable per folder from tests/*.cpp, registered with CTest.
#   Tests find the python oracles and data through XQ_SOURCE_DIR.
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
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS} xq_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${ARG_NAME} PRIVATE
    XQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" XQ_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  xq_warnings(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
