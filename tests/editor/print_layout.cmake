# Page geometry, margins, header and footer, Roman numerals and wrap positions of editor printing.
vantrel_add_test(editor_print_layout_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintLayoutTest.cpp
  LIBS vt_editor)
vantrel_add_fuzz(text_layout SOURCE ${PROJECT_SOURCE_DIR}/tests/fuzz/text_layout.cpp LIBS vt_editor)
