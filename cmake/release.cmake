# What a user gets: the install rules, the man page, tavrin.exe's version
# resource, and the packages cpack makes from them.
#
#   Linux:   cpack in a Release build makes tavrin_<version>_<arch>.deb and
#            tavrin-<version>-linux-<processor>.tar.gz
#   Windows: cpack in the mingw-w64 cross build makes tavrin-<version>-win32.zip
#            with tavrin.exe, TAVRIN.INI, TAVRIN.BAT, README.TXT, FILE_ID.DIZ,
#            LICENSE.TXT and HISTORY.TXT

# The release date is that of the version's entry at the top of
# CHANGELOG.md, so a new version cannot go out without one.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md TAVRIN_LATEST_ENTRY REGEX "^## " LIMIT_COUNT 1)
if(NOT TAVRIN_LATEST_ENTRY MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$"
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md must begin with \"## ${PROJECT_VERSION} (YYYY-MM-DD)\", "
    "the release date of this version; it begins with \"${TAVRIN_LATEST_ENTRY}\"")
endif()
set(TAVRIN_RELEASE_DATE ${CMAKE_MATCH_2})
set(TAVRIN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# Who answers for the .deb: a packager sets their own name and address.
set(TAVRIN_PACKAGE_CONTACT "The tavrin developers <developers@tavrin.invalid>" CACHE STRING
  "Maintainer of the .deb and contact in its copyright file: Name <address>")

# The licence, from the one copy at the top of the tree: its copyright
# holder, and the permission text below the copyright line.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${TAVRIN_PACKAGING_DIR}/TAVRIN.BAT)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TAVRIN_LICENSE)
if(NOT TAVRIN_LICENSE MATCHES "\nCopyright \\(c\\) ([^\n]*)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by the licence text")
endif()
set(TAVRIN_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" TAVRIN_LICENSE_TEXT)

if(WIN32)
  # The Details tab of tavrin.exe's properties: file and product version;
  # and the manifest that keeps Windows from redirecting its writes.
  enable_language(RC)
  set(TAVRIN_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/tavrin.manifest)
  configure_file(${TAVRIN_PACKAGING_DIR}/tavrin.manifest.in ${TAVRIN_MANIFEST} @ONLY)
  configure_file(${TAVRIN_PACKAGING_DIR}/tavrin.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tavrin.rc @ONLY)
  target_sources(tavrin PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tavrin.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tavrin.rc PROPERTIES
    OBJECT_DEPENDS ${TAVRIN_MANIFEST})
  # Without debug information the .exe is about an eighth of its size.
  target_link_options(tavrin PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)

  # A BBS file area's archive: everything at the top, DOS text files.
  configure_file(${TAVRIN_PACKAGING_DIR}/README.TXT.in ${CMAKE_CURRENT_BINARY_DIR}/README.TXT
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${TAVRIN_PACKAGING_DIR}/FILE_ID.DIZ.in ${CMAKE_CURRENT_BINARY_DIR}/FILE_ID.DIZ
    @ONLY NEWLINE_STYLE CRLF)
  # The licence and the changelog as DOS text; the changelog without the
  # backticks that mark names in Markdown.
  foreach(pair "LICENSE;LICENSE.TXT" "CHANGELOG.md;HISTORY.TXT" "packaging/TAVRIN.BAT;TAVRIN.BAT")
    list(GET pair 0 source)
    list(GET pair 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} text)
    string(REPLACE "`" "" text "${text}")
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target} "${text}")
  endforeach()
  install(TARGETS tavrin RUNTIME DESTINATION .)
  install(FILES ${TAVRIN_PACKAGING_DIR}/tavrin.ini DESTINATION . RENAME TAVRIN.INI)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.TXT ${CMAKE_CURRENT_BINARY_DIR}/FILE_ID.DIZ
    ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.TXT ${CMAKE_CURRENT_BINARY_DIR}/HISTORY.TXT
    ${CMAKE_CURRENT_BINARY_DIR}/TAVRIN.BAT DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(GNUInstallDirs)
  # Debian's layout, which the tarball shares: the man page and the
  # changelog (CHANGELOG.md in Debian's form) compressed as gzip -9n does
  # (no name, no time: the same bytes on every build), the licence as a
  # machine-readable copyright file.
  find_program(TAVRIN_GZIP gzip REQUIRED)
  set(docs ${CMAKE_CURRENT_BINARY_DIR}/doc)
  configure_file(${TAVRIN_PACKAGING_DIR}/tavrin.1.in ${CMAKE_CURRENT_BINARY_DIR}/tavrin.1 @ONLY)
  # Each line of the licence one blank in, an empty line as " .".
  string(REPLACE "\n" "\n " copyright_text " ${TAVRIN_LICENSE_TEXT}")
  string(REPLACE "\n \n" "\n .\n" TAVRIN_LICENSE_TEXT "${copyright_text}")
  configure_file(${TAVRIN_PACKAGING_DIR}/copyright.in ${docs}/copyright @ONLY)
  add_custom_command(OUTPUT ${docs}/tavrin.1.gz ${docs}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/tavrin.1 ${docs}/tavrin.1
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${docs}/changelog
      -DPACKAGE=${PROJECT_NAME} -DMAINTAINER=${TAVRIN_PACKAGE_CONTACT}
      -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    COMMAND ${TAVRIN_GZIP} -9nf ${docs}/tavrin.1 ${docs}/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tavrin.1 ${PROJECT_SOURCE_DIR}/CHANGELOG.md
      ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    VERBATIM)
  add_custom_target(tavrin_docs ALL DEPENDS ${docs}/tavrin.1.gz ${docs}/changelog.gz)

  # Installed and packaged programs are stripped as Debian strips them (the
  # compilers' notes in .comment too); the one in the build tree keeps its
  # symbols for the debugger.
  install(TARGETS tavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tavrin>\"
      RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR \"could not strip the installed tavrin\")
    endif()")
  install(FILES ${docs}/tavrin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${docs}/changelog.gz ${docs}/copyright
    ${TAVRIN_PACKAGING_DIR}/tavrin.ini DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The recipes, as they are tested: every file of packaging/examples (the
  # nightly script, its systemd units, the awk and gnuplot recipes of the
  # counts file), the script executable.
  install(DIRECTORY ${TAVRIN_PACKAGING_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    PATTERN tavrin-nightly PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # Tags that lintian is right to raise but that the package means, one per
  # line with a comment on why, go into packaging/tavrin.lintian-overrides:
  # statically-linked-binary, for the static Release program.
  if(EXISTS ${TAVRIN_PACKAGING_DIR}/tavrin.lintian-overrides)
    install(FILES ${TAVRIN_PACKAGING_DIR}/tavrin.lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tavrin)
  endif()

  set(CPACK_GENERATOR DEB TGZ)
  string(TOLOWER ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR} TAVRIN_PACKAGE_SYSTEM)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${TAVRIN_PACKAGE_SYSTEM})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVRIN_PACKAGE_CONTACT})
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
