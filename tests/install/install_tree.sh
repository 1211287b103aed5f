#!/bin/sh
# Installs the build into a scratch prefix and checks what lands there: the
# binary and the man page, nothing else, and a binary that works on its own.
# Usage: install_tree.sh CMAKE BUILD_DIR MORVEX PAGE EXAMPLES
set -eu
. "$(dirname "$0")/common.sh"
cmake=$1 build_dir=$2 built=$3 page=$4 examples=$5

prefix=$work/prefix
unset DESTDIR
"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/log" 2>&1 || {
  cat "$work/log"
  fail "cmake --install failed"
  finish
}

(cd "$prefix" && find . ! -type d | sort) >"$work/files"
printf '%s\n' ./bin/morvex ./share/man/man1/morvex.1 >"$work/expected"
cmp -s "$work/expected" "$work/files" || {
  fail "installed files differ from the expected ones:"
  diff "$work/expected" "$work/files" || true
}

installed=$prefix/bin/morvex
[ -n "$(find "$installed" -type f -perm 0755)" ] ||
  fail "bin/morvex is not a 0755 file"
[ -n "$(find "$prefix/share/man/man1/morvex.1" -type f -perm 0644)" ] ||
  fail "share/man/man1/morvex.1 is not a 0644 file"
cmp -s "$page" "$prefix/share/man/man1/morvex.1" ||
  fail "the installed man page is not $page"

sameAsBuilt "$built" "$installed" "$examples"
finish
