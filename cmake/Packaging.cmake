# What `cmake --install` puts beside the binary, and the Debian package that
# `cpack -G DEB` builds from the same install rules.

# The page takes its version from the project, like the usage text.
configure_file(doc/morvex.1.in doc/morvex.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/doc/morvex.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "morvex developers <morvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "list and print records of handheld memo, to-do and address databases")
# CPack copies the line breaks into the control file as they are, so the
# lines are kept short.
set(CPACK_PACKAGE_DESCRIPTION [[
morvex is the PDB plug-in that the host application QRN runs to look into
the databases of a handheld organiser stored as PDB files: memos, to-do
items and a Japanese address book with Shift_JIS texts and phonetic
readings. It lists the records of a database or writes out the text of
one record, and never changes the database.]])

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The staging tree is made with the caller's umask; a package's directories
# are 0755 whatever it was.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian wants man pages compressed with `gzip -9n`, while a plain install
# keeps morvex.1 as it is; so the compression runs on CPack's staging tree
# only, after the install rules and before the archive is made.
find_program(MORVEX_GZIP gzip)
set(CPACK_MORVEX_GZIP "${MORVEX_GZIP}")
set(CPACK_MORVEX_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManPages.cmake)

include(CPack)
