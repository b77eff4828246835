# The file name taken from the command line.
vantrel_add_test(inipad_command_line_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/MvCommandLineTest.cpp LIBS vt_inipad)
