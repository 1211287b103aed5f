# The compiler and linker flags that dpkg-buildflags gives Debian's own
# packages, for the package build: the hardening (stack protector,
# _FORTIFY_SOURCE, relro and bind-now; the compilers make PIE by default)
# and the source path mapped to ".", so that the binary does not depend on
# where the source was. dpkg-buildflags is asked when the build is
# configured, so the flags are those of the Debian release that builds it.

option(MORVEX_DEBIAN_BUILD_FLAGS "Compile and link with dpkg-buildflags" OFF)
if(NOT MORVEX_DEBIAN_BUILD_FLAGS)
  return()
endif()

find_program(MORVEX_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
# All of the hardening, bind-now too, unless the caller chose otherwise.
set(maintainerOptions "$ENV{DEB_BUILD_MAINT_OPTIONS}")
if(NOT DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  set(maintainerOptions hardening=+all)
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # Run in the source directory, which its -ffile-prefix-map maps.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
            "DEB_BUILD_MAINT_OPTIONS=${maintainerOptions}"
            ${MORVEX_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  if(kind STREQUAL "LDFLAGS")
    add_link_options(${flags})
  else()
    add_compile_options(${flags})
  endif()
endforeach()
# The build directory may lie outside the source, and the compiler runs in
# it and reads generated headers from it: its path would reach the debug
# information, and through it the build ID that stays after stripping.
add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
