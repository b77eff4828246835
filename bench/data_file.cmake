vantrel_add_bench(data_file_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_file_bench.cpp LIBS vt_engine)
