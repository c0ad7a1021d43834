# What cmake --install puts where, the manual pages made at build time and
# the Debian package (cpack -G DEB) made from the same install rules.

# The user's tools, on PATH.
install(TARGETS os2vm mkdisks lzw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The programs that go onto disk sets and into machines, where mkdisks
# takes them: the installer, the launcher, the stand-in core library (found
# by the launcher beside itself) and the demo products' host programs.
install(TARGETS install_program vtl demo_KRYX demo_SPEED demo_COUNT
        RUNTIME DESTINATION ${KRYX_PROGRAMS_DIR})
install(TARGETS kv2core demo_VTLCHK demo_KRYXCHK
        LIBRARY DESTINATION ${KRYX_PROGRAMS_DIR} NAMELINK_SKIP)

# The disk layouts and the key scripts of the standard installations.
install(FILES ${CMAKE_SOURCE_DIR}/dist/kryx.layout ${CMAKE_SOURCE_DIR}/dist/vtl.layout
        DESTINATION ${KRYX_DATA_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/dist/keys/ DESTINATION ${KRYX_DATA_DIR}/keys
        FILES_MATCHING PATTERN "*.keys")

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages: the tools' own --help through help2man (section 1), the
# documents of the machine folder and of the key scripts through pandoc
# (section 5), each compressed as Debian keeps them.
find_program(HELP2MAN help2man)
find_program(PANDOC pandoc)
find_program(GZIP gzip)
set(MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(MAN_PAGES "")
if(HELP2MAN AND PANDOC AND GZIP)
  set(tool_os2vm_name "make, inspect and run OS/2 machine folders")
  set(tool_mkdisks_name "make the distribution disk sets of the demo products")
  set(tool_lzw_name "pack and unpack one stored file of a distribution set")
  foreach(tool os2vm mkdisks lzw)
    set(page ${MAN_DIR}/${tool}.1.gz)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MAN_DIR}
      COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
              "--name=${tool_${tool}_name}" --output=${MAN_DIR}/${tool}.1 $<TARGET_FILE:${tool}>
      COMMAND sed -i -f ${CMAKE_SOURCE_DIR}/cmake/help2man.sed ${MAN_DIR}/${tool}.1
      COMMAND ${GZIP} -9nf ${MAN_DIR}/${tool}.1
      DEPENDS ${tool} ${CMAKE_SOURCE_DIR}/cmake/help2man.sed
      COMMENT "Making the manual page of ${tool}")
    list(APPEND MAN_PAGES ${page})
  endforeach()
  # docs/keys.md is written apart from the rest; its page comes with it (a
  # document added to docs/ makes the build configure itself again).
  set(doc_machine_title "the machine folder of os2vm")
  set(doc_keys_title "the key scripts that drive a program's keyboard")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs)
  foreach(doc machine keys)
    set(source ${CMAKE_SOURCE_DIR}/docs/${doc}.md)
    if(NOT EXISTS ${source})
      continue()
    endif()
    set(page ${MAN_DIR}/os2vm-${doc}.5.gz)
    # The NAME section that man's index (whatis) reads, before the document.
    set(name_part ${CMAKE_BINARY_DIR}/man-name/os2vm-${doc}.md)
    file(CONFIGURE OUTPUT ${name_part} CONTENT "# NAME\n\nos2vm-${doc} - ${doc_${doc}_title}\n\n")
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MAN_DIR}
      COMMAND ${PANDOC} --standalone --from=markdown --to=man
              -M title=os2vm-${doc} -M section=5 -M "header=${PROJECT_NAME} ${PROJECT_VERSION}"
              --output=${MAN_DIR}/os2vm-${doc}.5 ${name_part} ${source}
      COMMAND ${GZIP} -9nf ${MAN_DIR}/os2vm-${doc}.5
      DEPENDS ${source} ${name_part}
      COMMENT "Making the manual page of docs/${doc}.md")
    list(APPEND MAN_PAGES ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${MAN_PAGES})
  foreach(page ${MAN_PAGES})
    string(REGEX MATCH "[0-9]\\.gz$" section "${page}")
    string(SUBSTRING "${section}" 0 1 section)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
else()
  message(STATUS "manual pages not made: help2man, pandoc or gzip is missing")
endif()

# The Debian package. Its changelog and copyright file stand where Debian
# wants them, the changelog compressed as the manual pages are (a package
# that is its own upstream, a native one, calls it changelog.gz).
set(DEB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(DEB_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(
  OUTPUT ${DEB_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
          ${CMAKE_BINARY_DIR}/debian/changelog
  COMMAND ${GZIP} -9nf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Making the package's changelog")
add_custom_target(deb_changelog ALL DEPENDS ${DEB_CHANGELOG})
install(FILES ${DEB_CHANGELOG} ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${DEB_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kryx installation set developers <kryxinstall@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "installer of the Kryx and Vistrel demo products on simulated OS/2 machines")
# CPack puts the summary first; this is the long description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The installation set of the spreadsheet Kryx and the graphics program
Vistrel, running on Linux over its own OS/2 layer: the full-screen
text-mode installer, the launcher and the tools around them. os2vm makes,
inspects and runs machine folders of simulated drives and disks, mkdisks
makes the products' distribution disk sets and lzw packs and unpacks
their stored files. os2vm demo makes a complete demo machine.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The launcher links the stand-in core library of its own folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
