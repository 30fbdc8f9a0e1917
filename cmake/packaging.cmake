# Installation and packages: a Debian package on Linux, a .zip on Windows.
include(GNUInstallDirs)

set(NAROZE_GUIDE_FILES docs/guide.en.md docs/guide.pl.md docs/frame.svg docs/sheets.svg docs/page-phone.png docs/qgis.png)
# The page is built by the wasm preset (emscripten), not by the compiler that
# builds these programs: the packages take the page from that build.
set(NAROZE_PAGE "" CACHE FILEPATH "A built naroze.html (build/wasm/naroze.html) for the packages to carry")
if(WIN32)
  install(TARGETS naroze naroze-batch naroze-sheets RUNTIME DESTINATION .)
  install(FILES ${NAROZE_GUIDE_FILES} DESTINATION .)
  install(FILES LICENSE NEWS.md DESTINATION .)
  install(FILES docs/windows-readme.txt DESTINATION . RENAME README.txt)
  install(FILES docs/windows-readme.pl.txt DESTINATION . RENAME README.pl.txt)
  if(NAROZE_PAGE)
    install(FILES ${NAROZE_PAGE} DESTINATION .)
  endif()
else()
  install(TARGETS naroze naroze-batch naroze-sheets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NAROZE_PAGE)
    install(FILES ${NAROZE_PAGE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/naroze)
  endif()
  # The manual pages in the build tree too, readable at once: man -l build/release/naroze-sheets.1
  set(NAROZE_DOC_DIR "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}")
  set(NAROZE_PAGE_DIR "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/naroze")
  foreach(page naroze.1 naroze-batch.1 naroze-sheets.1)
    configure_file(docs/${page}.in ${PROJECT_BINARY_DIR}/${page} @ONLY)
  endforeach()
  # The manual pages carry the version and name where the guide is, under
  # whatever prefix it is installed; they and the changelog go compressed, as
  # Debian keeps them.
  install(CODE "
    set(NAROZE_DOC_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
    set(NAROZE_PAGE_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/naroze\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    foreach(page naroze.1 naroze-batch.1 naroze-sheets.1)
      configure_file(\"${PROJECT_SOURCE_DIR}/docs/\${page}.in\" \"${PROJECT_BINARY_DIR}/\${page}\" @ONLY)
    endforeach()
    foreach(page naroze.1 naroze-batch.1 naroze-sheets.1 changelog)
      if(page STREQUAL changelog)
        set(source \"${PROJECT_SOURCE_DIR}/docs/changelog\")
      else()
        set(source \"${PROJECT_BINARY_DIR}/\${page}\")
      endif()
      execute_process(COMMAND gzip -9nc \"\${source}\" OUTPUT_FILE \"${PROJECT_BINARY_DIR}/\${page}.gz\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")
  install(FILES ${PROJECT_BINARY_DIR}/naroze.1.gz ${PROJECT_BINARY_DIR}/naroze-batch.1.gz ${PROJECT_BINARY_DIR}/naroze-sheets.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES docs/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME naroze)
  # The README links to LICENSE, NEWS.md and docs/*.md: they keep those places beside it.
  install(FILES README.md LICENSE NEWS.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES docs/debian-copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES ${NAROZE_GUIDE_FILES} docs/development.md docs/rules.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  # The QGIS plugin where Debian's QGIS looks for plugins, without programs of
  # its own: system_programs names the folder of the installed ones, which the
  # plugin runs as they are. The copyright file covers it, so no LICENSE.
  set(NAROZE_QGIS_PLUGIN_DIR ${CMAKE_INSTALL_DATAROOTDIR}/qgis/python/plugins/naroze)
  file(GLOB plugin_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/qgis/naroze/*.py)
  configure_file(qgis/naroze/metadata.txt.in ${PROJECT_BINARY_DIR}/qgis-package/metadata.txt @ONLY)
  install(CODE "file(WRITE \"${PROJECT_BINARY_DIR}/qgis-package/system_programs\"
                     \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\\n\")")
  install(FILES ${plugin_sources} qgis/naroze/icon.svg ${PROJECT_BINARY_DIR}/qgis-package/metadata.txt
                ${PROJECT_BINARY_DIR}/qgis-package/system_programs
          DESTINATION ${NAROZE_QGIS_PLUGIN_DIR})
endif()

set(CPACK_PACKAGE_NAME naroze)
set(CPACK_PACKAGE_VENDOR "naroze")
set(CPACK_PACKAGE_CONTACT "the naroze authors <authors@naroze.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point where a line crosses the frame line through a map sheet's corner")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(CPACK_SYSTEM_NAME windows-32bit)
  else()
    set(CPACK_SYSTEM_NAME windows-64bit)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  endif()
  # The program is linked statically: it depends on no other package. The
  # plugin adds to QGIS, which brings what the plugin imports.
  set(CPACK_DEBIAN_PACKAGE_ENHANCES qgis)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Given two points A and B of a straight line and one coordinate of a corner\nof a map sheet's section frame, naroze prints the point where line AB\ncrosses the frame line. naroze-batch does the same for lists of records,\nwith the same digits, and naroze-sheets gives the sheets of the PL-2000\nindex that a line runs through and where it crosses their frames. A QGIS\nplugin runs them as a Processing provider.")
endif()
include(CPack)
