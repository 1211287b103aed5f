#!/bin/sh
# Builds the Debian package as the README says, from the source with the
# package preset, and checks that lintian finds nothing to say about it,
# not even at its pedantic and informational levels.
# Usage: lintian_package.sh CMAKE CPACK SOURCE_DIR
set -eu
. "$(dirname "$0")/common.sh"

requireTools g++ lintian dpkg-buildflags dpkg-parsechangelog dpkg-shlibdeps file
# A tight umask, under which CPack alone would make directories that no
# one else may enter.
umask 077
buildPackage "$1" "$2" "$3" "$work/build"

# Tags go to standard output; standard error has lintian's own notes, such
# as that it runs as root.
for options in "" "-I --pedantic"; do
  status=0
  lintian $options "$deb" >"$work/tags" 2>"$work/notes" || status=$?
  [ "$status" -eq 0 ] && [ ! -s "$work/tags" ] ||
    fail "lintian $options (status $status): $(cat "$work/tags" "$work/notes")"
done
finish
