# The editor control's commands: the command pipeline and the moving, selecting and scrolling
# commands, the editing commands with their undo records, and undo and redo (with edit scripts,
# whose fuzz corpus is replayed as a test).
vantrel_add_test(editor_commands_tests GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditEditingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditUndoTest.cpp
  LIBS vt_editor)
vantrel_add_fuzz(editor_commands SOURCE ${PROJECT_SOURCE_DIR}/tests/fuzz/editor_commands.cpp LIBS vt_editor)
