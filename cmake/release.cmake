# What a user gets: the install rules, the man page, tavrin.exe's version
# resource, and the packages cpack makes from them.
#
#   Linux:   cpack in a Release build makes tavrin_<version>_<arch>.deb and
#            tavrin-<version>-linux-<processor>.tar.gz
#   Windows: cpack in the mingw-w64 cross build makes tavrin-<version>-win32.zip
#            with tavrin.exe, TAVRIN.INI, README.TXT and FILE_ID.DIZ

set(TAVRIN_RELEASE_DATE 2026-12-24)
set(TAVRIN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # The Details tab of tavrin.exe's properties: file and product version.
  enable_language(RC)
  configure_file(${TAVRIN_PACKAGING_DIR}/tavrin.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tavrin.rc @ONLY)
  target_sources(tavrin PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tavrin.rc)
  # Without debug information the .exe is about an eighth of its size.
  target_link_options(tavrin PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)

  # A BBS file area's archive: everything at the top, DOS text files.
  configure_file(${TAVRIN_PACKAGING_DIR}/README.TXT.in ${CMAKE_CURRENT_BINARY_DIR}/README.TXT
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${TAVRIN_PACKAGING_DIR}/FILE_ID.DIZ.in ${CMAKE_CURRENT_BINARY_DIR}/FILE_ID.DIZ
    @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS tavrin RUNTIME DESTINATION .)
  install(FILES ${TAVRIN_PACKAGING_DIR}/tavrin.ini DESTINATION . RENAME TAVRIN.INI)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.TXT ${CMAKE_CURRENT_BINARY_DIR}/FILE_ID.DIZ
    DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(GNUInstallDirs)
  configure_file(${TAVRIN_PACKAGING_DIR}/tavrin.1.in ${CMAKE_CURRENT_BINARY_DIR}/tavrin.1 @ONLY)
  install(TARGETS tavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tavrin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${TAVRIN_PACKAGING_DIR}/tavrin.ini DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The Release program is linked statically on purpose; lintian is told so.
  install(FILES ${TAVRIN_PACKAGING_DIR}/tavrin.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tavrin)

  set(CPACK_GENERATOR DEB TGZ)
  string(TOLOWER ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR} TAVRIN_PACKAGE_SYSTEM)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${TAVRIN_PACKAGE_SYSTEM})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The tavrin developers")
  # dpkg-shlibdeps (from dpkg-dev) names the libraries the program links:
  # none for the static Release program, the C library for other builds.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Below the summary line, which cpack takes from the project's description.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"tavrin reads FastEcho's fastecho.cfg and fastecho.dat and writes framed
code-page-437 text reports: the areas without traffic, the areas ranked by
imported and exported messages, the traffic per link and the dead
pass-through areas. On request it resets FastEcho's traffic counters.")
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The tavrin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
