# Hooked command handlers, the plug-in classes and the keystroke macro recorder.
vantrel_add_test(editor_plugins_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditPluginsTest.cpp
  LIBS vt_editor)
