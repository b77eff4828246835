# Editor control: opening a 10 MB INI file and painting its first screen, scrolling a page,
# painting a highlighted screen, and a single 10 MB line scrolled and painted.
if(TARGET vt_editor_widgets)
  vantrel_add_bench(editor_control_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_control_bench.cpp LIBS vt_editor_widgets)
endif()
