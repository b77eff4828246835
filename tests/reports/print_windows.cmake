# The print of every window that prints (the report preview, the text report, the INI File
# Editor), one table of cases over the three; the end signals as the program takes them.
vantrel_add_test(report_print_window_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintWindowsTest.cpp
  LIBS vt_app)
