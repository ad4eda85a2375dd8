# A malformed layout literal fails the build: the check compiles a file
# holding one, and the same file with the literal put right. Only g++ is
# asked, the compiler of the builds and of CI.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_layout_check_command ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
      -I${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR}/layout_literal_check.cpp)
  add_test(NAME LayoutLiteral.WellFormedBuilds
           COMMAND ${_layout_check_command} -DPROXSCREEN_GOOD_LAYOUT)
  add_test(NAME LayoutLiteral.MalformedFailsTheBuild COMMAND ${_layout_check_command})
  # The build must stop in the layout parser, not for some other reason.
  set_tests_properties(LayoutLiteral.MalformedFailsTheBuild PROPERTIES
                       PASS_REGULAR_EXPRESSION "layout_literal_check.cpp:11.*layout_error")
endif()
