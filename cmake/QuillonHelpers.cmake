# quillon_add_gtest(NAME SOURCES... [LIBS libs...] [WINE_ARGS args...])
# A GoogleTest executable whose cases are registered with CTest one by one.
# In a cross build for Windows the executable is one CTest test, run under
# Wine by a script that also checks GoogleTest's closing line; WINE_ARGS are
# passed to the executable there.
function(quillon_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;WINE_ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(source_dir ${PROJECT_SOURCE_DIR})
  set(binary_dir ${PROJECT_BINARY_DIR})
  if(CMAKE_CROSSCOMPILING AND WIN32)
    # Wine's drive Z: is the host's root directory.
    set(source_dir Z:${PROJECT_SOURCE_DIR})
    set(binary_dir Z:${PROJECT_BINARY_DIR})
  endif()
  target_compile_definitions(${name} PRIVATE
    QUILLON_SOURCE_DIR="${source_dir}" QUILLON_BINARY_DIR="${binary_dir}")
  if(CMAKE_CROSSCOMPILING AND WIN32)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/run_gtest.sh $<TARGET_FILE:${name}> ${ARG_WINE_ARGS})
    set_tests_properties(${name} PROPERTIES LABELS wine TIMEOUT 300)
  elseif(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "Tests of a cross build run only for Windows, under Wine.")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endfunction()
