# Printing through QPrinter into a PDF file, checked with the poppler tools.
vantrel_add_test(editor_print_pdf_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintPdfTest.cpp
  LIBS vt_editor_widgets)
