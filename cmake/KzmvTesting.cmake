# kzmv_add_test(NAME SOURCES <files> LIBS <targets> [DISPLAY])
# One GoogleTest executable per test file, registered with CTest.
# DISPLAY runs it under its own headless X server (xvfb-run) for OpenGL and window tests; the
# server keeps running between clients (-noreset), so a test that closes its last connection
# does not make the next one race the server's reset.
find_package(GTest REQUIRED)

function(kzmv_add_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KZMV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_DISPLAY)
    add_test(NAME ${name}
             COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(ARG_DISPLAY)
    # The X and OpenGL libraries keep allocations until exit; only our own faults should fail.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  endif()
endfunction()
