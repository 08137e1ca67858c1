# fennow_test(NAME SOURCES... LIBS lib...): one GoogleTest program. Natively ctest runs and names
# each of its test cases on its own, so that a slow or failing case shows by name; the cases are
# listed when ctest runs. Under Wine (cross-compiling: CMAKE_CROSSCOMPILING_EMULATOR is set by the
# toolchain file) ctest runs the program whole, its output naming each case: one Wine start per
# case made some three hundred starts a run, and a start that Wine fails now and then without a
# word (seen once in 1,800) failed the run with it.
include(GoogleTest)

function(fennow_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS ${name})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 600 LABELS ${name})
  endif()
endfunction()
