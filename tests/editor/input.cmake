# The editor control's input without a window: keys, focus, input method, the edit-control
# methods, the mouse, word selection, auto-scroll, gutter clicks and drag and drop.
vantrel_add_test(editor_input_tests GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditInputTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditMouseTest.cpp
  LIBS vt_editor)
# The widget's input driven with QTest: mouse, drag and drop, keys, input method, focus, clipboard.
vantrel_add_test(editor_input_view_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditInputViewTest.cpp
  LIBS vt_editor_widgets Qt6::Test)
