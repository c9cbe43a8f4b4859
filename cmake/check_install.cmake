# Installs the build into PREFIX and checks the files a desktop looks for, then
# runs the installed program from outside the build folder.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=... -DMODULE_DIR=... -DDATADIR=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()

set(expected
  ${BINDIR}/vantrel-studio
  ${MODULE_DIR}/libvantrel-window.so
  ${DATADIR}/applications/vantrel-studio.desktop
  ${DATADIR}/icons/hicolor/scalable/apps/vantrel-studio.svg)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/vantrel-studio.png)
endforeach()
file(GLOB_RECURSE installed_files RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed_files)
list(SORT expected)
if(NOT installed_files STREQUAL expected)
  message(FATAL_ERROR "installed files:\n  ${installed_files}\nexpected:\n  ${expected}")
endif()

execute_process(COMMAND desktop-file-validate ${PREFIX}/${DATADIR}/applications/vantrel-studio.desktop
  OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints RESULT_VARIABLE validated)
if(NOT validated EQUAL 0 OR NOT complaints STREQUAL "")
  message(FATAL_ERROR "the desktop entry is not valid:\n${complaints}")
endif()
file(STRINGS ${PREFIX}/${DATADIR}/applications/vantrel-studio.desktop exec_line REGEX "^Exec=")
if(NOT exec_line STREQUAL "Exec=vantrel-studio")
  message(FATAL_ERROR "the desktop entry starts '${exec_line}', not the installed program")
endif()

execute_process(COMMAND ${PREFIX}/${BINDIR}/vantrel-studio call get_system_status
  WORKING_DIRECTORY ${PREFIX} OUTPUT_VARIABLE status RESULT_VARIABLE answered)
if(NOT answered EQUAL 0 OR NOT status MATCHES "\"storageMode\":\"local\"")
  message(FATAL_ERROR "the installed program did not answer get_system_status: ${status}")
endif()
file(REMOVE_RECURSE ${PREFIX})
