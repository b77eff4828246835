# The text report window.
vantrel_add_test(reports_reporter_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextReportTest.cpp
  LIBS vt_reports)
