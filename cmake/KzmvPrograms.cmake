# kzmv_add_program(NAME SOURCES <files...> LIBS <targets...> [GUI] [BITMAPS] [BUILD_ONLY])
# A program of tools/<NAME>/: built into the build tree's bin/ folder, where every program of the
# project lies, and installed into PREFIX/bin unless BUILD_ONLY (a tool of the build machine);
# the global property KZMV_USER_PROGRAMS lists those installed (cmake/KzmvDebPackage.cmake).
# GUI: a Windows program without a console window. BITMAPS: the figure's texture and face
# bitmaps are copied beside it (bin/), as installing puts them beside the installed program.
function(kzmv_add_program name)
  cmake_parse_arguments(ARG "GUI;BITMAPS;BUILD_ONLY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(ARG_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  if(ARG_BITMAPS)
    file(GLOB figure_bitmaps CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.bmp)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${figure_bitmaps} ${CMAKE_BINARY_DIR}/bin
      COMMENT "Copying the figure's bitmaps beside ${name}")
    install(FILES ${figure_bitmaps} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  if(NOT ARG_BUILD_ONLY)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set_property(GLOBAL APPEND PROPERTY KZMV_USER_PROGRAMS ${name})
  endif()
endfunction()
