# The editor control's option and property setters, marks, bookmarks, focus list and the key
# bindings stored as differences from the defaults.
vantrel_add_test(editor_properties_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodeEditPropertiesTest.cpp
  LIBS vt_editor)
