# Editor control: the first jump far down a 100 MB INI file of 4.5 million lines right after
# opening it (Ctrl+End, the scroll bar dragged, a line far down), and the same jump once warm.
if(TARGET vt_editor_widgets)
  vantrel_add_bench(editor_jump_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_jump_bench.cpp LIBS vt_editor_widgets)
endif()
