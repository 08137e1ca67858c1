# fennow_test(NAME SOURCES... LIBS lib...): one GoogleTest program, each of whose test cases ctest
# runs and names on its own (under Wine when cross-compiling: CMAKE_CROSSCOMPILING_EMULATOR is set
# by the toolchain file), so that a slow or failing case shows by name. The cases are listed when
# ctest runs, in the environment the tests run in (the virtual display, the Wine prefix).
include(GoogleTest)

function(fennow_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600 LABELS ${name})
endfunction()
