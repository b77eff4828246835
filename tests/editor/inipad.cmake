# The "INI File Editor" window.
vantrel_add_test(editor_inipad_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MvIniPadTest.cpp
  LIBS vt_editor_widgets Qt6::Test)
