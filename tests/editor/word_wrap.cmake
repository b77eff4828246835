# Word wrap: lines to display rows and back, following the line store's changes.
vantrel_add_test(editor_word_wrap_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WordWrapTest.cpp
  LIBS vt_editor)
