#!/bin/sh
# Sources the bash completion into a real bash, calls its function as bash
# does at a TAB and checks what it offers: the commands, the databases with
# awkward names, typed with ~, a variable, a : or a =, and kept as typed,
# the unique IDs of the samples, also from an ID typed as the tool reads it,
# the IDs alone from listings whose texts and labels hold other lines, and
# nothing, quietly, for a FIFO (which it must not open: the test would
# hang), a missing or refused database or a name that needs any other
# expansion. With BASH_COMPLETION, the same with bash-completion's helpers
# loaded and the script found by its loader; skipped when that file or bash
# is missing.
# Usage: bash_completion.sh MORVEX SOURCE_DIR MAKER [BASH_COMPLETION]
# where MAKER is make_damaged_databases.
set -eu
. "$(dirname "$0")/common.sh"
morvex=$1 source_dir=$2 maker=$3 helpers=${4-}
examples=$source_dir/examples

requireTools bash mkfifo
if [ $# -ge 4 ] && [ ! -f "$helpers" ]; then
  skip "bash-completion is not installed"
fi

# The installed layout, where bash-completion's loader looks by the command's
# name; morvex itself is found on PATH, as the script runs it.
completions=$work/share/bash-completion/completions
mkdir -p "$completions" "$work/bin"
cp "$source_dir/completion/morvex.bash" "$completions/morvex"
ln -s "$morvex" "$work/bin/morvex"
home=$work/home
completionHome "$home" "$examples" "$maker"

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
# spaces and the cursor POINT bytes into the line (-1: at its end), with
# the home directory shown as <home>. As bash does, a word of : and = alone
# stands for those marks typed between the words before and after it.
at() {
  local point=$1 options= word glued=1
  shift
  COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE=
  for word; do
    [[ $word =~ ^[:=]+$ ]] && glued=1
    ((glued)) || COMP_LINE+=' '
    COMP_LINE+=$word glued=0
    [[ $word =~ ^[:=]+$ ]] && glued=1
  done
  ((COMP_POINT = point < 0 ? ${#COMP_LINE} : point))
  COMPREPLY=()
  printf '$ %s\n' "$COMP_LINE"
  _morvex
  [[ $options ]] && echo "(options$options)"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]//"$HOME"/<home>}" | sort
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
at -1 morvex p '~/sub\ dir/Add'
at -1 morvex v '$HOME/sub\ dir/Add'
at -1 morvex v '${HOME}/sub'
at -1 morvex v '"$HOME/sub dir/Add'
at -1 morvex e '$HOME/sub\ dir/AddressDB.pdb' ''
at -1 morvex v '$NOSUCH/'
at -1 morvex v '${HOME:-$(touch ran)}/'
at -1 morvex p 'my\ db.pdb' 13a
at -1 morvex p '~/my\ db.pdb' 0x13A
at -1 morvex p 'my\ db.pdb' 13b
at -1 morvex p odd/label.pdb 13a
at -1 morvex p odd/a : b.pdb ''
at -1 morvex e odd/c = d.pdb 2
at -1 morvex v odd/a :
at -1 morvex v odd/c = d
COMP_WORDBREAKS=${COMP_WORDBREAKS//:} at -1 morvex v odd/a:
at -1 morvex p 'odd/a\:b.pdb' 0013a9
at -1 morvex p odd/notes.pdb ''
at -1 morvex p odd/label.pdb ''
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
odd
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
$ morvex p ~/sub\ dir/Add
(options -o filenames)
~/sub dir/AddressDB.pdb
$ morvex v $HOME/sub\ dir/Add
(options -o filenames)
$HOME/sub dir/AddressDB.pdb
$ morvex v ${HOME}/sub
(options -o filenames)
${HOME}/sub dir
$ morvex v "$HOME/sub dir/Add
(options -o filenames)
<home>/sub dir/AddressDB.pdb
$ morvex e $HOME/sub\ dir/AddressDB.pdb 
0013aa
0013ab
0013ac
$ morvex v $NOSUCH/
$ morvex v ${HOME:-$(touch ran)}/
$ morvex p my\ db.pdb 13a
13a7
13a8
13a9
13ab
$ morvex p ~/my\ db.pdb 0x13A
0x13A7
0x13A8
0x13A9
0x13AB
$ morvex p my\ db.pdb 13b
$ morvex p odd/label.pdb 13a
13a
13a00
$ morvex p odd/a:b.pdb 
0013a7
0013a8
0013a9
0013ab
$ morvex e odd/c=d.pdb 2
2001
2002
2003
$ morvex v odd/a:
(options -o filenames)
b.pdb
$ morvex v odd/c=d
(options -o filenames)
d.pdb
$ morvex v odd/a:
(options -o filenames)
odd/a:b.pdb
$ morvex p odd/a\:b.pdb 0013a9
0013a9
$ morvex p odd/notes.pdb 
00b001
00b002
$ morvex p odd/label.pdb 
00013a
013a00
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
