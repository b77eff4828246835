# Grid: scroll a 10 000 x 10 string grid and repaint one screen into an offscreen image.
if(TARGET vt_entry)
  vantrel_add_bench(grid_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/grid_bench.cpp LIBS vt_entry Qt6::Widgets)
endif()
