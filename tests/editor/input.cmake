# The editor control's input without a window: keys, focus, input method, the edit-control
# methods, the mouse, word selection, auto-scroll, gutter clicks and drag and drop.
vantrel_add_test(editor_input_tests GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditInputTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditMouseTest.cpp
  LIBS vt_editor)
