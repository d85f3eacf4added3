# `cmake --install` and the Debian package: the program in bin/, the files it reads at run time
# in share/vantoli/, and what the desktop needs to list it (entry, icons, metainfo).
include(GNUInstallDirs)

# The program looks for its files at ../share/vantoli from its own folder.
file(RELATIVE_PATH vantoli_resources_from_bin "/p/${CMAKE_INSTALL_BINDIR}"
     "/p/${CMAKE_INSTALL_DATADIR}/vantoli")
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}"
   OR NOT vantoli_resources_from_bin STREQUAL "../share/vantoli")
  message(FATAL_ERROR "The program finds its files at ../share/vantoli from bin/: keep "
                      "CMAKE_INSTALL_BINDIR=bin and CMAKE_INSTALL_DATADIR=share.")
endif()

set(VANTOLI_APP_ID org.vantoli.Vantoli)
set(VANTOLI_PACKAGE_MAINTAINER
    "Seed eb24a5aa maintainers <maintainers@users.noreply.c-seed-eb24a5aa.example>"
    CACHE STRING "The Maintainer field of the Debian package")

# Directories the install creates get the usual modes, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS vantoli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/notification-icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vantoli)
install(FILES ${PROJECT_SOURCE_DIR}/icons/${VANTOLI_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The package icons we draw, under the sizes they are drawn at.
foreach(icon IN ITEMS "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256")
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${VANTOLI_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${VANTOLI_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/docs/RECOVERY.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page vantoli(1), compressed as Debian ships them: gzip -9n keeps no name or time
# stamp, so the package stays the same from one build to the next.
find_program(VANTOLI_GZIP gzip REQUIRED)
set(vantoli_man_page ${CMAKE_BINARY_DIR}/man/vantoli.1)
add_custom_command(
  OUTPUT ${vantoli_man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/vantoli.1 ${vantoli_man_page}
  COMMAND ${VANTOLI_GZIP} -9nf ${vantoli_man_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/vantoli.1
  VERBATIM)
add_custom_target(vantoli_man_page ALL DEPENDS ${vantoli_man_page}.gz)
install(FILES ${vantoli_man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantoli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${VANTOLI_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTOLI_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vantoli aide à garder une seule tâche en cours : une liste de tâches avec
leurs étapes et leurs échéances, et des rappels qui demandent si l’on est
toujours sur la tâche, dans l’application, en notification ou dans une petite
fenêtre. Tout reste dans un fichier local.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the install rules above: the package is exactly what `cmake --install` lays out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
