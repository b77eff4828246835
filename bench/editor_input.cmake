# Editor input: one typed character with its repaint, through the widget's key event, on a file
# of 200 000 lines.
if(TARGET vt_editor_widgets)
  vantrel_add_bench(editor_input_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_input_bench.cpp LIBS vt_editor_widgets Qt6::Test)
endif()
