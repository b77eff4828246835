# The INI File Editor window: opening a 100 MB file, and saving it after one change.
if(TARGET vt_inipad)
  vantrel_add_bench(inipad_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/inipad_bench.cpp LIBS vt_inipad)
endif()
