# Editor layout: INI highlighting of 200 000 lines, word-wrap mapping and print page count.
if(TARGET vt_editor)
  vantrel_add_bench(editor_layout_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_layout_bench.cpp LIBS vt_editor)
endif()
