# Line store and undo list; the loader's fuzz corpus is replayed as a test.
vantrel_add_test(editor_textbuffer_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditStringListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditUndoListTest.cpp
  LIBS vt_editor)
vantrel_add_fuzz(editor_load SOURCE ${PROJECT_SOURCE_DIR}/tests/fuzz/editor_load.cpp LIBS vt_editor)
