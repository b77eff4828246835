# Macro events: byte and text forms, playback; the macro stream reader's fuzz corpus replayed.
vantrel_add_test(editor_macro_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeMacroRecorderTest.cpp LIBS vt_editor)
vantrel_add_fuzz(macro_stream SOURCE ${PROJECT_SOURCE_DIR}/tests/fuzz/macro_stream.cpp LIBS vt_editor)
