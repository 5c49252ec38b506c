# What `cmake --install` puts under the prefix: the programs with the figure's bitmaps beside
# them (installed by their own folders), the libraries a controlling program may link, their
# headers under include/kzmv507/ with the paths they have in the source tree, the figure's
# model texts under share/kzmv507/, a CMake package (find_package(Kzmv507 CONFIG)) and a
# pkg-config file for the client.
include(CMakePackageConfigHelpers)

set(KZMV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kzmv507)
set(KZMV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/kzmv507)

# The windowless engine: enough to read an SMD text into an actor, run motor commands and read
# the deformed vertices. No window system.
add_library(kzmv507_figure INTERFACE)
target_link_libraries(kzmv507_figure INTERFACE core skeleton meshes model_files motor_channel motor_map)

set(exported_libraries
  kzmv507_protocol core platform pictures scene_platform skeleton meshes model_files motor_channel
  motor_map kzmv507_figure kzmv507_client motion_files)
# Installed archives carry the project's name: libkzmv507_core.a rather than a bare libcore.a.
foreach(library core platform pictures scene_platform skeleton meshes model_files motor_channel motor_map motion_files)
  set_target_properties(${library} PROPERTIES OUTPUT_NAME kzmv507_${library})
endforeach()
set_target_properties(kzmv507_protocol PROPERTIES EXPORT_NAME protocol)
set_target_properties(kzmv507_figure PROPERTIES EXPORT_NAME figure)
set_target_properties(kzmv507_client PROPERTIES EXPORT_NAME client)
install(TARGETS ${exported_libraries} EXPORT Kzmv507Targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The headers of the exported libraries; back-end folders (qt/, glx/, linux/) stay out.
foreach(folder protocol core skeleton platform platform/pictures platform/scene meshes model_files
               figure/motor_channel client motion_files)
  file(GLOB headers ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  install(FILES ${headers} DESTINATION ${KZMV_INSTALL_INCLUDEDIR}/${folder})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/resources/belmori.smd ${PROJECT_SOURCE_DIR}/resources/walkhm.smd
  DESTINATION ${KZMV_INSTALL_DATADIR})

install(EXPORT Kzmv507Targets NAMESPACE Kzmv507:: DESTINATION ${KZMV_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/Kzmv507Config.cmake.in
  ${PROJECT_BINARY_DIR}/Kzmv507Config.cmake
  INSTALL_DESTINATION ${KZMV_INSTALL_CMAKEDIR}
  PATH_VARS KZMV_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Kzmv507ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Kzmv507Config.cmake ${PROJECT_BINARY_DIR}/Kzmv507ConfigVersion.cmake
  DESTINATION ${KZMV_INSTALL_CMAKEDIR})

configure_file(${PROJECT_SOURCE_DIR}/cmake/kzmv507-client.pc.in ${PROJECT_BINARY_DIR}/kzmv507-client.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kzmv507-client.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
