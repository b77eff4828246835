# The editor control's headless core: state, properties, positions, caret, selection, scrolling
# and painting into images.
vantrel_add_test(editor_control_tests GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditPositionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditPaintTest.cpp
  LIBS vt_editor)
