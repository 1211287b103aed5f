#!/bin/sh
# Installs the build into a scratch prefix and checks what lands there: the
# binary, the man page and the shell completions, nothing else, and a binary
# that works on its own.
# Usage: install_tree.sh CMAKE BUILD_DIR MORVEX PAGE EXAMPLES COMPLETION_DIR
set -eu
. "$(dirname "$0")/common.sh"
cmake=$1 build_dir=$2 built=$3 page=$4 examples=$5 completion=$6

prefix=$work/prefix
unset DESTDIR
"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/log" 2>&1 || {
  cat "$work/log"
  fail "cmake --install failed"
  finish
}

(cd "$prefix" && find . ! -type d | sort) >"$work/files"
bash_completion=share/bash-completion/completions/morvex
# Where zsh looks under a prefix other than /usr.
zsh_completion=share/zsh/site-functions/_morvex
printf './%s\n' bin/morvex "$bash_completion" share/man/man1/morvex.1 \
  "$zsh_completion" >"$work/expected"
cmp -s "$work/expected" "$work/files" || {
  fail "installed files differ from the expected ones:"
  diff "$work/expected" "$work/files" || true
}

installed=$prefix/bin/morvex
[ -n "$(find "$installed" -type f -perm 0755)" ] ||
  fail "bin/morvex is not a 0755 file"
# shipped SOURCE FILE: FILE under the prefix is a 0644 copy of SOURCE.
shipped() {
  [ -n "$(find "$prefix/$2" -type f -perm 0644)" ] || fail "$2 is not a 0644 file"
  cmp -s "$1" "$prefix/$2" || fail "the installed $2 is not $1"
}
shipped "$page" share/man/man1/morvex.1
shipped "$completion/morvex.bash" "$bash_completion"
shipped "$completion/_morvex" "$zsh_completion"

sameAsBuilt "$built" "$installed" "$examples"
finish
