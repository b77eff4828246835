# The plain-text search engine.
vantrel_add_test(editor_search_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditSearchTest.cpp LIBS vt_editor)
