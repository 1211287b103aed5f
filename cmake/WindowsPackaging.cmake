# The Windows build's zip, morvex-VERSION-windows-x86_64.zip: morvex.exe,
# the licence and a README for Windows users with Windows line ends, the
# manual as HTML and the samples, Japanese and Western, under one folder of
# the archive's name.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64)

install(TARGETS morvex RUNTIME DESTINATION .)

# Texts for Notepad: CR LF at every line end.
foreach(pair "LICENSE;LICENSE.txt" "doc/README-windows.txt;README.txt")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(READ ${from} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/zip/${to} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/${from})
  install(FILES ${PROJECT_BINARY_DIR}/zip/${to} DESTINATION .)
endforeach()

# The manual as one HTML page, from the same source as the Linux manual.
include(cmake/ManualPage.cmake)
morvex_manual_page(windows doc/morvex.1)
find_program(MORVEX_MANDOC mandoc REQUIRED)
add_custom_command(
  OUTPUT morvex.html
  COMMAND ${MORVEX_MANDOC} -T html ${PROJECT_BINARY_DIR}/doc/morvex.1
          > morvex.html
  DEPENDS ${PROJECT_BINARY_DIR}/doc/morvex.1
  COMMENT "Writing the manual as HTML")
add_custom_target(manual_html ALL DEPENDS morvex.html)
install(FILES ${PROJECT_BINARY_DIR}/morvex.html DESTINATION .)

install(FILES examples/MemoDB.pdb examples/ToDoDB.pdb examples/AddressDB.pdb
        DESTINATION examples)
install(FILES examples/western/MemoDB.pdb examples/western/AddressDB.pdb
        DESTINATION examples/western)

# The zip's own writer; see WindowsZip.cmake.
find_program(MORVEX_ZIP zip REQUIRED DOC "Info-ZIP's zip, for the archive")

set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsZip.cmake)
set(CPACK_MORVEX_ZIP ${MORVEX_ZIP})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/WindowsZipDescription.cmake)
set(CPACK_MORVEX_CHANGELOG ${PROJECT_SOURCE_DIR}/doc/changelog)

include(CPack)
