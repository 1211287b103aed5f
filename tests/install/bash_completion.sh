#!/bin/sh
# Sources the bash completion into a real bash, calls its function as bash
# does at a TAB and checks what it offers: the commands, the databases with
# awkward names, the unique IDs of the samples, and nothing, quietly, for a
# FIFO (which it must not open: the test would hang), a missing or refused
# database or a name that needs an expansion. With BASH_COMPLETION, the same
# with bash-completion's helpers loaded and the script found by its loader;
# skipped when that file or bash is missing.
# Usage: bash_completion.sh MORVEX SOURCE_DIR [BASH_COMPLETION]
set -eu
. "$(dirname "$0")/common.sh"
morvex=$1 source_dir=$2 helpers=${3-}
examples=$source_dir/examples

requireTools bash mkfifo
if [ $# -ge 3 ] && [ ! -f "$helpers" ]; then
  skip "bash-completion is not installed"
fi

# The installed layout, where bash-completion's loader looks by the command's
# name; morvex itself is found on PATH, as the script runs it.
completions=$work/share/bash-completion/completions
mkdir -p "$completions" "$work/bin"
cp "$source_dir/completion/morvex.bash" "$completions/morvex"
ln -s "$morvex" "$work/bin/morvex"
home=$work/home
completionHome "$home" "$examples"

cat >"$work/driver.bash" <<'END'
if [[ $helpers ]]; then
  BASH_COMPLETION_USER_DIR=/nonexistent XDG_DATA_DIRS=$work/share
  . "$helpers"
  __load_completion morvex || echo "the loader did not find the script"
else
  . "$work/share/bash-completion/completions/morvex"
fi
# Outside a TAB compopt refuses to run; this records what the script asks.
compopt() { options+=" $*"; }

# at POINT WORD...: the completions offered for the words typed with single
# spaces and the cursor POINT bytes into the line (-1: at its end).
at() {
  local point=$1 options=
  shift
  COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*"
  ((COMP_POINT = point < 0 ? ${#COMP_LINE} : point))
  COMPREPLY=()
  printf '$ %s\n' "$COMP_LINE"
  _morvex
  [[ $options ]] && echo "(options$options)"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}
cd "$HOME"
at -1 morvex ''
at -1 morvex p
at -1 morvex v ''
at -1 morvex v 'my\ d'
at -1 morvex v "'M"
at -1 morvex e '"sub dir/'
at 11 morvex v myXdb.pdb
at -1 morvex p 'my\ db.pdb' ''
at -1 morvex e "'Mémo.PDB'" 00200
at -1 morvex print '~/sub\ dir/AddressDB.pdb' ''
at -1 morvex v 'my\ db.pdb' ''
at -1 morvex p fifo.pdb ''
at -1 morvex p refused.pdb ''
at -1 morvex p missing.pdb ''
at -1 morvex p '$(touch ran).pdb' ''
at -1 morvex p 'my\ db.pdb' 0013a7 ''
END

cat >"$work/expected" <<'END'
$ morvex 
e
p
v
$ morvex p
p
$ morvex v 
(options -o filenames)
Mémo.PDB
fifo.pdb
my db.pdb
refused.pdb
sub dir
$ morvex v my\ d
(options -o filenames)
my db.pdb
$ morvex v 'M
(options -o filenames)
Mémo.PDB
$ morvex e "sub dir/
(options -o filenames)
sub dir/AddressDB.pdb
$ morvex v myXdb.pdb
(options -o filenames)
my db.pdb
$ morvex p my\ db.pdb 
0013a7
0013a8
0013a9
0013ab
$ morvex e 'Mémo.PDB' 00200
002001
002002
002003
$ morvex print ~/sub\ dir/AddressDB.pdb 
0013aa
0013ab
0013ac
$ morvex v my\ db.pdb 
$ morvex p fifo.pdb 
$ morvex p refused.pdb 
$ morvex p missing.pdb 
$ morvex p $(touch ran).pdb 
$ morvex p my\ db.pdb 0013a7 
END

# Names are bytes in the C locale and characters in a UTF-8 one; both must
# come out whole.
for locale in C C.UTF-8; do
  status=0
  HOME=$home PATH=$work/bin:$PATH work=$work helpers=$helpers LC_ALL=$locale \
    bash --norc --noprofile "$work/driver.bash" >"$work/out" 2>"$work/err" ||
    status=$?
  [ "$status" -eq 0 ] || fail "$locale: bash exited with status $status"
  [ ! -s "$work/err" ] ||
    fail "$locale: the completion wrote on standard error: $(cat "$work/err")"
  [ ! -e "$home/ran" ] || fail "$locale: the completion ran a command substitution"
  cmp -s "$work/expected" "$work/out" || {
    fail "$locale: the completions differ from the expected ones:"
    diff "$work/expected" "$work/out" || true
  }
done
finish
