# The editor control's search and replace.
vantrel_add_test(editor_search_replace_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditSearchReplaceTest.cpp
  LIBS vt_editor)
