# Copies data/ into the build tree: program-folder files only when missing, ZavEro8.rdf always when changed.
# The install rules of the top-level CMakeLists.txt lay out data/ the same way.
file(MAKE_DIRECTORY ${BIN} ${SHARE})
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${files})
  if(f STREQUAL "ZavEro8.rdf")
    file(COPY_FILE ${SRC}/${f} ${SHARE}/${f} ONLY_IF_DIFFERENT)
  elseif(f MATCHES "^README")
  elseif(NOT EXISTS ${BIN}/${f})
    get_filename_component(d ${BIN}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${d})
    file(COPY_FILE ${SRC}/${f} ${BIN}/${f})
  endif()
endforeach()
