# Editor line store: load, save and the longest line of a 10 MB INI file of 200 000 lines.
if(TARGET vt_editor)
  vantrel_add_bench(editor_textbuffer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_textbuffer_bench.cpp LIBS vt_editor)
endif()
