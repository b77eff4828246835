# GIF codec: encode and decode a 2000 x 3000 8-bit page; save and load many small frames.
if(TARGET vt_gif)
  vantrel_add_bench(gif_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gif_bench.cpp LIBS vt_gif)
endif()
