# The Windows build's zip, morvex-VERSION-windows-x86_64.zip: morvex.exe,
# the licence and a README for Windows users with Windows line ends, the
# manual as HTML and the samples, under one folder of the archive's name.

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

# The manual as one HTML page, from the same page as the Linux manual.
configure_file(doc/morvex.1.in doc/morvex.1 @ONLY)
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

# Two builds give the same archive: the zip is written by a small program
# of this machine's own, which takes nothing from the file system but the
# files' bytes; see it.
find_program(MORVEX_HOST_CXX NAMES c++ g++ REQUIRED
             DOC "The compiler of this machine, for the zip writer")
add_custom_command(
  OUTPUT write_zip
  COMMAND ${MORVEX_HOST_CXX} -std=c++20 -O2 -o write_zip
          ${PROJECT_SOURCE_DIR}/cmake/write_zip.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/write_zip.cpp
  COMMENT "Building the zip writer for this machine")
add_custom_target(write_zip_tool ALL DEPENDS write_zip)

set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsZip.cmake)
set(CPACK_MORVEX_WRITE_ZIP ${PROJECT_BINARY_DIR}/write_zip)
set(CPACK_MORVEX_CHANGELOG ${PROJECT_SOURCE_DIR}/doc/changelog)

include(CPack)
