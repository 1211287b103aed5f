# GoogleTest for a cross build (Windows, or another Linux architecture): the
# build machine's is not the target's, so it is built with the cross
# compiler from Debian's sources (the googletest package), which
# tools/install-build-deps.sh |option| installs.
macro(morvex_googletest_from_sources option)
  set(MORVEX_GOOGLETEST_SOURCE /usr/src/googletest
      CACHE PATH "GoogleTest's sources, built with the cross compiler")
  if(NOT EXISTS ${MORVEX_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR
      "A cross build's tests build GoogleTest from its sources, which are "
      "not in ${MORVEX_GOOGLETEST_SOURCE}. On Debian, "
      "tools/install-build-deps.sh ${option} installs them (googletest) "
      "with the cross compiler. To build the tool without the tests, "
      "configure with -DBUILD_TESTING=OFF.")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${MORVEX_GOOGLETEST_SOURCE}
                   ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endmacro()
