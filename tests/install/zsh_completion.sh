#!/bin/sh
# Types lines into an interactive zsh through a pseudo-terminal, presses TAB
# and checks what the completion system offers from the zsh completion: the
# commands, the databases with awkward names, typed with ~, a variable, a :
# or a =, the unique IDs of the samples, also from an ID typed as the tool
# reads it, the IDs alone from listings whose texts and labels hold other
# lines, and nothing, quietly, for a FIFO (which it must not open: the wait
# for the completion would run out), a missing or refused database or a
# name that needs any other expansion. Skipped when zsh is missing.
# Usage: zsh_completion.sh MORVEX SOURCE_DIR MAKER
# where MAKER is make_damaged_databases.
set -eu
. "$(dirname "$0")/common.sh"
morvex=$1 source_dir=$2 maker=$3

requireTools zsh mkfifo
mkdir -p "$work/completions" "$work/bin"
cp "$source_dir/completion/_morvex" "$work/completions/_morvex"
ln -s "$morvex" "$work/bin/morvex"
home=$work/home
completionHome "$home" "$source_dir/examples" "$maker"

# Each line gets a zsh of its own. Its compadd also writes the matches that
# it adds to a file, which ends with a mark once the completion is over; the
# terminal's output is kept to show that no message reached it.
cat >"$work/driver.zsh" <<'END'
zmodload zsh/zpty
complete() {
  local matches=$work/matches screen= chunk i
  : >$matches
  zpty z zsh -f -i
  zpty -w z "PS1= PS2=; fpath=(${(q)work}/completions \$fpath)"
  zpty -w z 'autoload -Uz compinit; compinit -u -D'
  zpty -w z "matches=${(q)matches}"
  zpty -w z 'compadd() {
    if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
      builtin compadd "$@"
      return
    fi
    local -a hits
    builtin compadd -A hits "$@"
    print -rl -- $hits >>$matches
    builtin compadd "$@"
  }'
  zpty -w z 'over() { print -r -- "-- over" >>$matches; }; comppostfuncs=(over)'
  zpty -w z "cd ${(q)HOME}"
  zpty -r z chunk '*cd*'$'\n'
  zpty -w -n z "$1"$'\t'
  for ((i = 0; i < 100; i++)); do
    while zpty -rt z chunk 2>/dev/null; do screen+=$chunk; done
    [[ $(<$matches) == *'-- over' ]] && break
    sleep 0.1
  done
  zpty -d z
  print -r -- "\$ $1"
  [[ $(<$matches) == *'-- over' ]] || print "(the completion did not end)"
  [[ $screen == *morvex:* ]] && print "(a message reached the terminal)"
  grep -vx -- '-- over' $matches | sort
}
complete 'morvex '
complete 'morvex v '
complete 'morvex v my\ d'
complete "morvex v 'M"
complete 'morvex e "sub dir/'
complete 'morvex p my\ db.pdb '
complete "morvex e 'Mémo.PDB' 00200"
complete 'morvex print ~/sub\ dir/AddressDB.pdb '
complete 'morvex v my\ db.pdb '
complete 'morvex p fifo.pdb '
complete 'morvex p refused.pdb '
complete 'morvex p missing.pdb '
complete 'morvex p $(touch ran).pdb '
complete 'morvex p ~/sub\ dir/Add'
complete 'morvex v $HOME/sub\ dir/Add'
complete 'morvex e $HOME/sub\ dir/AddressDB.pdb '
complete 'morvex e ${HOME}/sub\ dir/AddressDB.pdb 0013ab'
complete 'morvex e "$HOME/sub dir/AddressDB.pdb" 0013ac'
complete "morvex e '\$HOME/sub dir/AddressDB.pdb' "
complete 'morvex p $NOSUCH/my\ db.pdb '
complete 'morvex p ${HOME:-$(touch ran)}/my\ db.pdb '
complete 'morvex p my\ db.pdb 13a'
complete 'morvex p ~/my\ db.pdb 0x13A'
complete 'morvex p my\ db.pdb 13b'
complete 'morvex p odd/label.pdb 13a'
complete 'morvex p odd/a:b.pdb '
complete 'morvex e odd/c=d.pdb 2'
complete 'morvex v odd/a:'
complete 'morvex p odd/notes.pdb '
complete 'morvex p odd/label.pdb '
END

cat >"$work/expected" <<'END'
$ morvex 
e
p
v
$ morvex v 
Mémo.PDB
fifo.pdb
my\ db.pdb
odd
refused.pdb
sub\ dir
$ morvex v my\ d
my\ db.pdb
$ morvex v 'M
Mémo.PDB
$ morvex e "sub dir/
AddressDB.pdb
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
$ morvex p ~/sub\ dir/Add
AddressDB.pdb
$ morvex v $HOME/sub\ dir/Add
AddressDB.pdb
$ morvex e $HOME/sub\ dir/AddressDB.pdb 
0013aa
0013ab
0013ac
$ morvex e ${HOME}/sub\ dir/AddressDB.pdb 0013ab
0013ab
$ morvex e "$HOME/sub dir/AddressDB.pdb" 0013ac
0013ac
$ morvex e '$HOME/sub dir/AddressDB.pdb' 
$ morvex p $NOSUCH/my\ db.pdb 
$ morvex p ${HOME:-$(touch ran)}/my\ db.pdb 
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
a:b.pdb
$ morvex p odd/notes.pdb 
00b001
00b002
$ morvex p odd/label.pdb 
00013a
013a00
END

# In a UTF-8 locale, where a user types such names.
status=0
HOME=$home PATH=$work/bin:$PATH work=$work LC_ALL=C.UTF-8 \
  zsh -f "$work/driver.zsh" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "zsh exited with status $status: $(cat "$work/err")"
[ ! -e "$home/ran" ] || fail "the completion ran a command substitution"
cmp -s "$work/expected" "$work/out" || {
  fail "the completions differ from the expected ones:"
  diff "$work/expected" "$work/out" || true
}
finish
