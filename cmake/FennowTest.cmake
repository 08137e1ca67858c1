# fennow_test(NAME SOURCES... LIBS lib...): one GoogleTest program, run by ctest (under Wine when
# cross-compiling: CMAKE_CROSSCOMPILING_EMULATOR is set by the toolchain file).
function(fennow_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
