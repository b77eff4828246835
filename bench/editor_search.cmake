# Editor search: find next over a 200 000-line INI text (engine and control), replace-all of
# 100 000 hits in 10 MB.
if(TARGET vt_editor_widgets)
  vantrel_add_bench(editor_search_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_search_bench.cpp LIBS vt_editor_widgets)
endif()
