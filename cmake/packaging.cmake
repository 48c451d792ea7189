# What `cmake --install` puts where, and the Debian package CPack makes of it
# (scripts/package.sh). The application's id names its desktop entry, icon, MIME package and
# metainfo, so the desktop finds them as one.
include(GNUInstallDirs)
set(STAKWISE_APP_ID "example.stakwise.Stakwise")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS stakwise-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(STAKWISE_BUILD_UI)
  install(TARGETS stakwise RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # stakwise-cli looks for its PNG painter beside itself, then here (a private folder, so no
  # ldconfig is needed).
  install(TARGETS stakwise-png LIBRARY DESTINATION ${STAKWISE_MODULE_DIR})
  install(FILES ${packaging}/stakwise.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          RENAME ${STAKWISE_APP_ID}.desktop)
  install(FILES ${packaging}/stakwise-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME ${STAKWISE_APP_ID}.xml)
  install(FILES ${packaging}/icons/stakwise.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${STAKWISE_APP_ID}.svg)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${packaging}/icons/stakwise-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${STAKWISE_APP_ID}.png)
  endforeach()
  configure_file(${packaging}/stakwise.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/packaging/${STAKWISE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${STAKWISE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Debian wants man pages and the changelog compressed with gzip -9n (no name, no time).
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/stakwise)
configure_file(${packaging}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
set(gzipped ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/packaging/changelog >
                           ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog VERBATIM)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz ${packaging}/copyright
        DESTINATION ${docdir})
foreach(page stakwise.1 stakwise-cli.1)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  if(NOT EXISTS ${source})
    continue()
  endif()
  set(output ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
  list(APPEND gzipped ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(stakwise-packaging-files ALL DEPENDS ${gzipped})

if(EXISTS ${PROJECT_SOURCE_DIR}/docs/completion/stakwise-cli.bash)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/stakwise-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME stakwise-cli)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/guide.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${docdir})
  # The guide links to the README; the editor's guide window opens it from here.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${docdir})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${docdir} OPTIONAL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stakwise)
set(CPACK_PACKAGE_VENDOR "The Stakwise developers")
set(CPACK_PACKAGE_CONTACT "The Stakwise developers <dev@stakwise.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for layer stack-ups of planar EM simulation")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Stakwise keeps the layer stack-up of a board or chip (dielectrics, metals on\n\
the levels between them, vias) in one text file, reads it from Sonnet\n\
projects, substrate files, KiCad boards and the EM stack-up XML of the open\n\
simulation flows, and writes Sonnet projects, GDSII/DXF layer maps, an HTML\n\
summary, the EM stack-up XML and KLayout layer files. The package holds the\n\
editor (stakwise) and the command-line tool (stakwise-cli).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${STAKWISE_URL_HOME}")
# Dependencies come from the binaries themselves, not from a list kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugin at run time, where dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
