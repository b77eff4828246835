# Command names, key bindings and keyboard handler chains; the Qt key translation (key events
# need the GUI application, which owns the input devices).
vantrel_add_test(editor_keycmds_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditKeyCmdsTest.cpp LIBS vt_editor)
vantrel_add_test(editor_keytranslate_tests GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditKeyTranslateTest.cpp LIBS vt_editor)
vantrel_add_fuzz(keybindings_read SOURCE ${PROJECT_SOURCE_DIR}/tests/fuzz/keybindings_read.cpp LIBS vt_editor)
