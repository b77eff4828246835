# The simple mail sender over a fake hand-off.
vantrel_add_test(reports_mapi_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapiControlTest.cpp
  LIBS vt_reports)
