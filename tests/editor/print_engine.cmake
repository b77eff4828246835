# The print engine on the recording target.
vantrel_add_test(editor_print_engine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintEngineTest.cpp
  LIBS vt_editor)
