#!/bin/sh
# Every include of the program's own headers points down the layers:
# cli/ -> commands/ -> pdb/ -> base/, and base/ includes nothing of the
# project above it. A file may include headers of its own folder.
#
#   includes_point_down.sh SOURCE_DIR
set -eu
cd "$1"

rank() {
  case $1 in
    base) echo 0 ;;
    pdb) echo 1 ;;
    commands) echo 2 ;;
    cli) echo 3 ;;
    *) echo 9 ;;
  esac
}

status=0
for file in base/* pdb/* commands/* cli/*; do
  from=${file%%/*}
  for included in $(sed -n 's/^#include "\([a-z_]*\)\/.*"$/\1/p' "$file"); do
    if [ "$(rank "$included")" -gt "$(rank "$from")" ]; then
      echo "$file includes a header of $included/, a layer above it" >&2
      status=1
    fi
  done
done
exit $status
