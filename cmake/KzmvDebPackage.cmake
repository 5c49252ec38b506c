# The Debian package a user installs, kzmv507_VERSION_ARCH.deb (scripts/package-deb.sh): CPack
# packs the install rules of the component "deb" alone, which a plain `cmake --install` leaves
# out, so the package of cmake/KzmvInstall.cmake stays as it is.
#
# The programs find the figure's bitmaps in the folder of their own executable, so they live with
# them in /usr/lib/kzmv507/, and /usr/bin holds relative links to them: the system resolves the
# link before a program asks for its folder, and an unpacked copy (dpkg -x) runs where it lies.
# Beside them: the shared data folders under /usr/share/kzmv507/, the Python client as a module
# of Debian's python3 (compiled on installing, as Debian does), and a desktop entry for the
# figure window with its icon (packaging/).
# Depends names the packages of the shared libraries the programs link (dpkg-shlibdeps) and
# python3 for the module.

set(KZMV_DEB_MAINTAINER "KZMV507 maintainers <kzmv507@example.invalid>"
  CACHE STRING "The Maintainer field of the Debian package: whoever hands it out")

set(deb_program_dir lib/kzmv507)   # below /usr
get_property(deb_programs GLOBAL PROPERTY KZMV_USER_PROGRAMS)

install(TARGETS ${deb_programs} RUNTIME DESTINATION ${deb_program_dir} COMPONENT deb EXCLUDE_FROM_ALL)
file(GLOB deb_bitmaps CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.bmp)
install(FILES ${deb_bitmaps} DESTINATION ${deb_program_dir} COMPONENT deb EXCLUDE_FROM_ALL)

set(deb_links ${PROJECT_BINARY_DIR}/deb-links)
file(REMOVE_RECURSE ${deb_links})
file(MAKE_DIRECTORY ${deb_links})
foreach(program ${deb_programs})
  file(CREATE_LINK ../${deb_program_dir}/${program} ${deb_links}/${program} SYMBOLIC)
endforeach()
install(DIRECTORY ${deb_links}/ DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)

# Every file of each folder goes along (a pose library beside the motions included); another
# folder of shared data is one more name here.
foreach(folder motions)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/ DESTINATION share/kzmv507/${folder}
          COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/clients/python/kzmv507.py DESTINATION lib/python3/dist-packages
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kzmv507.desktop DESTINATION share/applications
        COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/icons/ DESTINATION share/icons COMPONENT deb EXCLUDE_FROM_ALL)

# What scripts/package-deb.sh builds before packing: the programs, and nothing of the tests.
add_custom_target(deb_programs DEPENDS ${deb_programs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kzmv507)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KZMV_DEB_MAINTAINER})
# The build tree, the project, the one component, below the prefix.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};deb;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D viewer of a humanoid figure posed by motor commands")
# The long description, below the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A window shows the figure lit and textured; other programs pose it live
by numbered motor commands. With a command-line client, a network bridge,
a slider panel, a renderer of pictures and meshes without a display, the
figure's motions and a Python client module.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS python3)
# The module is compiled when installed and its compiled files removed with it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
