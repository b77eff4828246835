if(TARGET vt_app AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/app_startup.cpp)
  vantrel_add_bench(bench_app SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_startup.cpp LIBS vt_app Qt6::Test)
endif()
