# Editor support pieces: positions, sets, colours, method lists and chains, tab and column
# routines, option objects, font cache and text drawer.
vantrel_add_test(editor_support_test GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditTypesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditMethodsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditMiscProcsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditOptionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodeEditTextDrawerTest.cpp
  LIBS vt_editor)
