# The "INI File Editor" window.
vantrel_add_test(inipad_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MvIniPadTest.cpp
  LIBS vt_inipad Qt6::Test)
