# What `cmake --install` puts beside the binary, and the Debian package that
# `cpack -G DEB` builds from the same install rules and the documents that
# Debian wants of a package.

# The page takes its version from the project, like the usage text.
include(cmake/ManualPage.cmake)
morvex_manual_page(linux doc/morvex.1)
install(FILES ${PROJECT_BINARY_DIR}/doc/morvex.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The shells' completions, each where that shell looks by itself: bash's
# loader finds a file by the command's name, zsh its function on fpath.
install(FILES completion/morvex.bash RENAME morvex
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# Debian's zsh keeps /usr/share/zsh/vendor-completions for its packages and
# searches site-functions under /usr/local, as a zsh built elsewhere does
# under its own prefix. The prefix is known only when installing (cmake
# --install --prefix, CPack's /usr), so the choice is made then.
install(CODE "
  set(zshDirectory \"${CMAKE_INSTALL_DATADIR}/zsh/site-functions\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zshDirectory \"${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zshDirectory}\"
       TYPE FILE FILES \"${PROJECT_SOURCE_DIR}/completion/_morvex\")")

# Whoever builds the package answers for it; the default is a placeholder
# address that passes lintian's checks but reaches nobody.
set(MORVEX_PACKAGE_CONTACT "morvex developers <morvex@example.org>"
    CACHE STRING "The Maintainer of the Debian package: Name <address>")

# The changelog is the package's record of the release, so its latest entry
# must be this version.
file(STRINGS doc/changelog release LIMIT_COUNT 1)
string(FIND "${release}" "${PROJECT_NAME} (${PROJECT_VERSION}) " at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "doc/changelog begins with \"${release}\", not with "
                      "the entry of version ${PROJECT_VERSION}.")
endif()

# Debian's machine-readable copyright file, holding the terms of LICENSE.
file(READ LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" holder "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission is hereby granted" at)
string(SUBSTRING "${licence}" ${at} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms " ${terms}")
file(CONFIGURE OUTPUT doc/copyright @ONLY CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@
Comment: The binary holds parts of GCC's C++ runtime, linked in statically,
 which the GCC Runtime Library Exception lets go out under any terms.

Files: *
Copyright: @holder@
License: Expat
@terms@
]])
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/doc/changelog)

# The package alone installs these: the component is left out of a plain
# `cmake --install`, and CPack installs it beside the default one. Its
# README is for someone who installed the tool, not the source's, which
# begins with building it.
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright doc/changelog doc/README
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES examples/MemoDB.pdb examples/ToDoDB.pdb examples/AddressDB.pdb
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MORVEX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "list and print records of Palm handheld memo, to-do and address databases")
# CPack copies the line breaks into the control file as they are, so the
# lines are kept short.
set(CPACK_PACKAGE_DESCRIPTION [[
morvex is the PDB plug-in that the host application QRN runs to look into
the databases of a handheld organiser stored as PDB files: memos, to-do
items and address books, Japanese ones with their Shift_JIS texts and
phonetic readings included. It lists the records of a database or writes
out the text of one record, and never changes the database.]])

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The binary is stripped, the documents compressed and the modes and dates set
# on CPack's staging tree only, after the install rules and before the
# archive is made: see the script.
find_program(MORVEX_GZIP gzip)
find_program(MORVEX_DPKG_PARSECHANGELOG dpkg-parsechangelog)
set(CPACK_MORVEX_GZIP "${MORVEX_GZIP}")
set(CPACK_MORVEX_STRIP "${CMAKE_STRIP}")
set(CPACK_MORVEX_DPKG_PARSECHANGELOG "${MORVEX_DPKG_PARSECHANGELOG}")
set(CPACK_MORVEX_CHANGELOG "${PROJECT_SOURCE_DIR}/doc/changelog")
set(CPACK_MORVEX_BINARIES "${CMAKE_INSTALL_BINDIR}/morvex")
set(CPACK_MORVEX_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_MORVEX_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStagingTree.cmake)

include(CPack)
