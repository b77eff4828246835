# Editor commands without painting: a character typed into a 200 000-line file, Enter at its top,
# pasting, undoing and redoing 100 000 lines, block indent of every line.
vantrel_add_bench(editor_commands_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_commands_bench.cpp LIBS vt_editor)
