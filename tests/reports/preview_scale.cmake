# The preview at several screen scales: the child opens it at the scale it is started with, on a
# screen whose size every scale tried divides.
add_executable(report_preview_scale_child ${CMAKE_CURRENT_LIST_DIR}/PreviewScaleChild.cpp)
target_link_libraries(report_preview_scale_child PRIVATE vt_reports vt_testsupport Qt6::Test)
set_target_properties(report_preview_scale_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

vantrel_add_test(report_preview_scale_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreviewScaleTest.cpp
  LIBS vt_reports)
add_dependencies(report_preview_scale_tests report_preview_scale_child)
target_compile_definitions(report_preview_scale_tests PRIVATE
  VT_PREVIEW_SCALE_CHILD="$<TARGET_FILE:report_preview_scale_child>"
  VT_PREVIEW_SCALE_SCREEN="${CMAKE_CURRENT_LIST_DIR}/HighDensityScreen.json")
