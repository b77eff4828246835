# The editor control's option and property setters, marks, bookmarks, focus list and the key
# bindings stored as differences from the defaults.
vantrel_add_test(editor_properties_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditPropertiesTest.cpp
  LIBS vt_editor)
# Their widget side: frame and focus.
vantrel_add_test(editor_properties_view_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditPropertiesViewTest.cpp
  LIBS vt_editor_widgets Qt6::Test)
