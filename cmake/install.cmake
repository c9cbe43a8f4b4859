# Installing like a desktop program: the program, its window module, a desktop
# entry and the icon. The page and the journal lists are compiled into the
# program, so nothing else is read at run time. CPack builds a .deb whose
# Depends line dpkg-shlibdeps writes from the libraries the two files link.
include(GNUInstallDirs)

set(VANTREL_WINDOW_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/vantrel-studio)
file(RELATIVE_PATH window_module_from_program
  /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VANTREL_WINDOW_MODULE_DIR}/libvantrel-window.so)
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/host/window_loader.cpp PROPERTIES
  COMPILE_DEFINITIONS "VANTREL_INSTALLED_WINDOW_MODULE=\"${window_module_from_program}\"")

install(TARGETS vantrel-studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vantrel-window LIBRARY DESTINATION ${VANTREL_WINDOW_MODULE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/vantrel-studio.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/vantrel-studio.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(icon_size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/icons/${icon_size}x${icon_size}/vantrel-studio.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_size}x${icon_size}/apps)
endforeach()

# Installing into a scratch prefix lays out the files above, and the installed
# program answers a command from there.
add_test(NAME install_layout COMMAND ${CMAKE_COMMAND}
  -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-test
  -DBINDIR=${CMAKE_INSTALL_BINDIR} -DMODULE_DIR=${VANTREL_WINDOW_MODULE_DIR} -DDATADIR=${CMAKE_INSTALL_DATADIR}
  -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel-studio)
set(CPACK_PACKAGE_VENDOR "Vantrel Studio")
# The package carries the version the program reports ("0.3.0-beta.1"), with
# Debian's "~" so that a pre-release sorts before the release.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/commands/system/status.h app_version_line REGEX "kAppVersion = ")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" app_version "${app_version_line}")
string(REPLACE "-" "~" CPACK_DEBIAN_PACKAGE_VERSION "${app_version}")
set(CPACK_PACKAGE_CONTACT "Vantrel Studio maintainers <maintainers@vantrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Local-first workspace for literature reviews")
set(CPACK_PACKAGE_DESCRIPTION "Imports citation database exports, removes duplicates with a ledger
that can restore them, and screens papers against bundled journal quality
lists. Nothing uses the network.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)  # the build keeps debug information; the package does not
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
