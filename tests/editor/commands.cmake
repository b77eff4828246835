# The editor control's commands: the command pipeline and the moving, selecting and scrolling
# commands, the editing commands with their undo records, and undo and redo.
vantrel_add_test(editor_commands_tests GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditEditingTest.cpp
  LIBS vt_editor)
