# The find and replace dialogs of the data-file editor's window.
vantrel_add_test(inipad_find_dialog_tests GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/FindDialogsTest.cpp LIBS vt_inipad)
