# pelorin_add_test(<name> SOURCES <files...> [LIBS <targets...>])
# One test executable; every test case runs offscreen, with its own
# settings and per-user folders under the build tree, and knows where
# tests/data is.
function(pelorin_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pelorin_test_support GTest::gtest GTest::gmock ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
