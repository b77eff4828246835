vantrel_add_test(report_preview_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreviewTest.cpp
  LIBS vt_reports Qt6::Test)
