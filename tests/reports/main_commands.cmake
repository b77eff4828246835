vantrel_add_test(report_main_command_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainCommandsTest.cpp
  LIBS vt_app)
