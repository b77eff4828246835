include(GoogleTest)

# vantrel_add_test(<name> [GUI] [PREFIX <p>] [PLATFORM <qpa>] SOURCES ... LIBS ...)
# PREFIX goes before every test name of the executable: ctest keeps properties (environment,
# working folder) by test name, so two executables that run the same cases need one.
# Every test case runs in its own process with fresh HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
# XDG_CACHE_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR and TMPDIR folders (see tests/common/TestSupport.cpp),
# so that no test reads or writes a folder of the user who runs it; GUI tests get a QApplication
# on the offscreen platform (PLATFORM: another platform string, such as offscreen with a file
# that describes its screens).
function(vantrel_add_test name)
  cmake_parse_arguments(T "GUI" "PREFIX;PLATFORM" "SOURCES;LIBS" ${ARGN})
  if(NOT T_PLATFORM)
    set(T_PLATFORM offscreen)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE vt_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE vt_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VT_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${T_PREFIX}"
    DISCOVERY_TIMEOUT 120
    # One variable only: the discovery splits a list value into separate properties. The
    # sanitizers' options are compiled into the test support library instead.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${T_PLATFORM}")
endfunction()

# vantrel_add_fuzz(<name> SOURCE tests/fuzz/<name>.cpp LIBS ...)
# The source defines LLVMFuzzerTestOneInput. With clang it also builds a libFuzzer executable
# <name>_fuzzer; with any compiler a GoogleTest case replays every file of tests/fuzz/corpus/<name>/.
function(vantrel_add_fuzz name)
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  vantrel_add_test(${name}_replay PREFIX "${name}." SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzReplay.cpp ${F_SOURCE} LIBS ${F_LIBS})
  target_compile_definitions(${name}_replay PRIVATE VT_FUZZ_CORPUS="${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name}_fuzzer ${F_SOURCE})
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE ${F_LIBS})
    target_include_directories(${name}_fuzzer PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${name}_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endfunction()
