# The INI File Editor window: opening a 100 MB file, and saving it after one change.
if(TARGET vt_editor_widgets)
  vantrel_add_bench(inipad_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/inipad_bench.cpp LIBS vt_editor_widgets)
endif()
