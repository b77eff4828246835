if(TARGET vt_app)
  vantrel_add_bench(bench_selection SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/selection_bench.cpp LIBS vt_app)
endif()
