# The main window's text report command, end to end.
vantrel_add_test(report_text_command_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextReportCommandTest.cpp
  LIBS vt_app)
