# Editor search engine: find next over a 200 000-line INI text.
if(TARGET vt_editor)
  vantrel_add_bench(editor_search_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_search_bench.cpp LIBS vt_editor)
endif()
