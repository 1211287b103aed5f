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

# This build makes the package, for which CPack's Debian generator runs
# file. When a tool is missing, say what brings it in, rather than CMake's
# "Could not find" here or CPack's bare error at the end.
find_program(MORVEX_DPKG_BUILDFLAGS dpkg-buildflags)
find_program(MORVEX_FILE file)
set(missing)
if(NOT MORVEX_DPKG_BUILDFLAGS)
  list(APPEND missing "dpkg-buildflags (in the package dpkg-dev)")
endif()
if(NOT MORVEX_FILE)
  list(APPEND missing "file (in the package file)")
endif()
if(missing)
  list(JOIN missing " and " missing)
  message(FATAL_ERROR
    "The package build needs ${missing}, not installed here. On Debian or "
    "Ubuntu, tools/install-build-deps.sh --package installs what the "
    "package build needs.")
endif()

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
# Where the flags ask for link-time optimisation (Ubuntu's add -flto=auto),
# the linker compiles the code once more, in the build directory and
# without the maps given to the compiler before: both paths would reach the
# build ID, so the link gets the two maps as well.
add_link_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                 -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
