#!/bin/sh
# Builds the Debian package twice from the same source, at different times
# and in build directories of different paths, and checks that the two
# packages are the same bytes.
# Usage: reproducible_package.sh CMAKE CPACK SOURCE_DIR
set -eu
. "$(dirname "$0")/common.sh"

requireTools g++ dpkg-buildflags dpkg-parsechangelog dpkg-shlibdeps file
# The date of every file comes from the changelog unless this says
# otherwise.
unset SOURCE_DATE_EPOCH
# CPack writes the umask into the modes of the archive members, which dpkg
# ignores; Debian builds under 022.
umask 022
buildPackage "$1" "$2" "$3" "$work/one"
first=$deb
buildPackage "$1" "$2" "$3" "$work/second/build/at/a/longer/path"
sha256sum "$first" "$deb"
cmp "$first" "$deb" || fail "two builds of the same source differ"
finish
