# Graphic report: laying out the worked example, opening the preview, exporting three pages as GIF.
if(TARGET vt_app)
  vantrel_add_bench(bench_reports SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reports_bench.cpp LIBS vt_app Qt6::Test)
endif()
