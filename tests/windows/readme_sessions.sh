#!/bin/sh
# The cmd.exe sessions of the Windows README, run as it prints them: each
# block of indented lines whose first begins with "> " is typed, a command
# a line, into one cmd.exe in a folder laid out as the zip's, and what the
# commands write, standard error included, must be the block's other lines.
# Usage: readme_sessions.sh README SOURCE_DIR MORVEX_EXE EMULATOR...
set -eu
readme=$1 source=$2 morvex=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tr -d '\r' <"$readme" | awk -v dir="$work" '
  /^    > / && !open { open = 1; name = sprintf("%s/%03d", dir, ++count) }
  open && !/^    / { open = 0 }
  open && /^    > / { print substr($0, 7) > (name ".commands"); next }
  open { print substr($0, 5) > (name ".expected") }'
sessions=$(cd "$work" && ls | sed -n 's/\.commands$//p')
[ -n "$sessions" ] || {
  echo "$readme shows no cmd.exe session" >&2
  exit 1
}

status=0
for session in $sessions; do
  folder=$work/$session.folder
  mkdir -p "$folder/examples/western"
  cp "$morvex" "$folder/morvex.exe"
  cp "$source"/examples/*.pdb "$folder/examples"
  cp "$source"/examples/western/*.pdb "$folder/examples/western"
  touch "$work/$session.expected"
  # cmd.exe reading its standard input runs each line as if typed (%u, not
  # %%u), after its banner; /q leaves out the prompts.
  (cd "$folder" && "$@" cmd /q <"$work/$session.commands" 2>&1) |
    tr -d '\r' | sed '1{/^Microsoft Windows/d}' >"$work/$session.actual"
  cmp -s "$work/$session.expected" "$work/$session.actual" || {
    echo "the session of \"$(head -n 1 "$work/$session.commands")\"" \
      "writes otherwise:" >&2
    diff "$work/$session.expected" "$work/$session.actual" >&2 || true
    status=1
  }
done
exit $status
