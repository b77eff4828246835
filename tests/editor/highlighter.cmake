# Highlighter base, attributes and the INI highlighter.
vantrel_add_test(editor_highlighter_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HighlighterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IniHighlighterTest.cpp
  LIBS vt_editor)
vantrel_add_fuzz(ini_highlighter SOURCE ${PROJECT_SOURCE_DIR}/tests/fuzz/ini_highlighter.cpp LIBS vt_editor)
