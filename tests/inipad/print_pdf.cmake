# The INI window's print through QPrinter into a PDF file, checked with the poppler tools. The child
# prints in a process of its own, under the fontconfig set-up the test starts it with.
add_executable(inipad_print_pdf_child ${CMAKE_CURRENT_LIST_DIR}/PrintPdfChild.cpp)
target_link_libraries(inipad_print_pdf_child PRIVATE vt_inipad)
set_target_properties(inipad_print_pdf_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

vantrel_add_test(inipad_print_pdf_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintPdfTest.cpp
  LIBS vt_inipad)
add_dependencies(inipad_print_pdf_tests inipad_print_pdf_child)
target_compile_definitions(inipad_print_pdf_tests PRIVATE VT_PRINT_PDF_CHILD="$<TARGET_FILE:inipad_print_pdf_child>")
