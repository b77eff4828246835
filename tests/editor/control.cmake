# The editor control's headless core: state, properties, positions, caret, selection, scrolling
# painting into images and the highlighter's states far down a file.
vantrel_add_test(editor_control_tests GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditPositionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditPaintTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditRangesTest.cpp
  LIBS vt_editor)
# The widget: grabs of its pixels, caret, scroll bars, wheel and scroll hint.
vantrel_add_test(editor_view_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditViewTest.cpp
  LIBS vt_editor_widgets Qt6::Test)
