# The tests write JPEG files of their own with the library.
find_package(JPEG REQUIRED)
vantrel_add_test(report_jpeg_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/JpegPictureTest.cpp
  LIBS vt_reports JPEG::JPEG)
vantrel_add_fuzz(jpeg_logo SOURCE ${PROJECT_SOURCE_DIR}/tests/fuzz/jpeg_logo.cpp LIBS vt_reports)
