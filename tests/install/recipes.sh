#!/bin/bash
# Runs the shell sessions that a document shows, each command behind "$ "
# and its output below it, on the shipped samples, and checks that every
# command writes what the document shows, standard error included. A
# session's commands run in order in one bash, so that a "cd" holds for
# those after it; an output without a final newline ends in the prompt,
# "$". The README's sessions are its code blocks that begin with "$ ";
# the manual's are those of its EXAMPLES, read from the page formatted for
# a UTF-8 terminal, and the command that reads a Western address card must
# be there as the README gives it. Skips the manual without groff.
# Usage: recipes.sh MORVEX SOURCE_DIR [PAGE]
set -eu
. "$(dirname "$0")/common.sh"
morvex=$1 source_dir=$2 page=${3-}

session=$work/session
mkdir -p "$session/build" "$work/bin" "$work/expected" "$work/actual"
ln -s "$morvex" "$session/build/morvex"
ln -s "$morvex" "$work/bin/morvex"
ln -s "$source_dir/examples" "$session/examples"

if [ -z "$page" ]; then
  document=$source_dir/README.md
  # Each block between bare fences whose first line is a command.
  awk -v dir="$work/expected" '
    /^```/ {
      if (open) open = block = 0
      else { open = 1; block = $0 == "```"; first = 1 }
      next
    }
    block && first {
      first = 0
      if (!/^\$ /) { block = 0; next }
      name = sprintf("%s/%03d", dir, ++count)
    }
    block { print > name }' "$document"
else
  document=$page
  requireTools groff
  groff -man -Tutf8 -rLL=2000n -rHY=0 -P-cbou "$page" >"$work/page"
  # Each run of indented lines that begins with a command, without its
  # indentation.
  awk -v dir="$work/expected" '
    /^[A-Z]/ { examples = $0 == "EXAMPLES"; next }
    !examples { next }
    /^$/ { indent = 0; next }
    !indent && match($0, /^ +\$ /) {
      indent = RLENGTH - 2
      name = sprintf("%s/%03d", dir, ++count)
    }
    indent { print substr($0, indent + 1) > name }' "$work/page"
  # The manual's examples work on copies of the installed samples.
  installed=/usr/share/doc/morvex/examples
fi
blocks=$(cd "$work/expected" && ls)
[ -n "$blocks" ] || fail "$document shows no session"

# One script runs every command of every block in turn, after writing the
# command as the document shows it; each block's output goes to a file of
# its own.
for block in $blocks; do
  printf 'exec >%q 2>&1\n' "$work/actual/$block"
  while IFS= read -r line; do
    case $line in
      '$ '*)
        command=${line#\$ }
        printf 'printf "%%s\\n" %q\n' "$line"
        if [ -n "${installed-}" ]; then
          command=${command//$installed/$source_dir/examples}
        fi
        printf '%s\n' "$command"
        ;;
    esac
  done <"$work/expected/$block"
done >"$work/sessions.bash"
(cd "$session" && PATH=$work/bin:$PATH TMPDIR=$work \
  bash "$work/sessions.bash" </dev/null) || true

for block in $blocks; do
  actual=$work/actual/$block
  if [ -s "$actual" ] && [ -n "$(tail -c 1 "$actual")" ]; then
    echo '$' >>"$actual"
  fi
  cmp -s "$work/expected/$block" "$actual" || {
    fail "$document: the session of \"$(head -n 1 "$work/expected/$block")\"" \
      "writes otherwise:"
    diff "$work/expected/$block" "$actual" || true
  }
done

# The manual gives the README's command for a Western card.
if [ -n "$page" ]; then
  card=$(grep -h '^\$ build/morvex p examples/western/AddressDB\.pdb' \
    "$source_dir/README.md" | sed 's/^[^|]*| //')
  [ -n "$card" ] || fail "the README shows no command for a Western card"
  grep -qF -- "$card" "$work/page" ||
    fail "the manual does not give the README's command for a Western card"
fi
finish
