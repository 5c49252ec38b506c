# kzmv_add_test(NAME SOURCES <files> LIBS <targets> [DISPLAY] [DESKTOP] [E2E])
# One GoogleTest executable per test file, registered with CTest.
# DISPLAY runs it under its own headless X server (xvfb-run) for OpenGL and window tests; the
# server keeps running between clients (-noreset), so a test that closes its last connection
# does not make the next one race the server's reset. Such tests use X11, GLX or Qt and belong
# to the Linux build; the Windows build leaves them out.
# DESKTOP (Windows build only) marks a test that opens windows: it runs under Wine on the
# display the whole Windows test run shares (scripts/test-windows.sh), one such test at a time
# (they find windows by class).
# E2E marks a test that runs the project's programs as a user does.
#
# Every test carries CTest labels that say what it needs (kzmv_label_test): "unit" (no display,
# no program run: `ctest -L unit` is the quick loop), "display" (an X server and OpenGL, or the
# Windows desktop), "e2e" (the programs), and "windows" for every test of the Windows build.
if(CMAKE_CROSSCOMPILING AND WIN32)
  # Debian ships GoogleTest for other systems as source (package googletest): built here by the
  # same cross compiler, linked statically like everything else.
  set(KZMV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source folder")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KZMV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# What a test that opens windows needs on this system: an X server of its own (DISPLAY), or the
# Windows desktop the Windows test run shares (DESKTOP).
if(WIN32)
  set(KZMV_WINDOW_TEST DESKTOP)
else()
  set(KZMV_WINDOW_TEST DISPLAY)
endif()

# kzmv_label_test(NAME [DISPLAY] [E2E]): the labels of a test registered with add_test.
function(kzmv_label_test name)
  cmake_parse_arguments(ARG "DISPLAY;E2E" "" "" ${ARGN})
  set(labels "")
  if(ARG_DISPLAY)
    list(APPEND labels display)
  endif()
  if(ARG_E2E)
    list(APPEND labels e2e)
  endif()
  if(NOT labels)
    set(labels unit)
  endif()
  if(WIN32)
    list(APPEND labels windows)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}")
endfunction()

function(kzmv_add_test name)
  cmake_parse_arguments(ARG "DISPLAY;DESKTOP;E2E" "" "SOURCES;LIBS" ${ARGN})
  if((ARG_DISPLAY AND WIN32) OR (ARG_DESKTOP AND NOT WIN32))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KZMV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(ARG_DISPLAY)
    add_test(NAME ${name}
             COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset" $<TARGET_FILE:${name}>)
  else()
    # Under a cross build CTest runs the program through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(ARG_DISPLAY)
    # The X and OpenGL libraries keep allocations until exit; only our own faults should fail.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  endif()
  if(ARG_DESKTOP)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK desktop)
  endif()
  set(needs "")
  if(ARG_DISPLAY OR ARG_DESKTOP)
    list(APPEND needs DISPLAY)
  endif()
  if(ARG_E2E)
    list(APPEND needs E2E)
  endif()
  kzmv_label_test(${name} ${needs})
  if(WIN32)
    # Wine's own notes (its fixme lines, the missing 32-bit loader) are not the test's output.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
  endif()
endfunction()
