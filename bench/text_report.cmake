if(TARGET vt_reports AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/text_report_bench.cpp)
  vantrel_add_bench(bench_text_report SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_report_bench.cpp LIBS vt_reports Qt6::Test)
endif()
