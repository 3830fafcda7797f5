# pelorin_add_test(<name> SOURCES <files...> [LIBS <targets...>] [GUI])
# One test executable; every test case runs with its own settings and
# per-user folders under the build tree and knows where tests/data is.
# Tests of windows (GUI) link the window library and run offscreen; the
# others link only the logic and start no window system.
function(pelorin_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE pelorin_gui_test_support ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE pelorin_test_support ${T_LIBS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
