vantrel_add_test(report_layout_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReportLayoutTest.cpp
  LIBS vt_reports)
