# Bash completion for morvex: the command, then a database (*.pdb, *.PDB or a
# directory to descend into), then, after p or e, the unique IDs of that
# database's records as the listing writes them. bash-completion loads this
# file by itself; without it, source the file from ~/.bashrc.

# _morvex_dequote WORD: sets REPLY to WORD as the shell would read it,
# quotes and backslashes removed and a leading ~/ made $HOME. Fails on a
# word that would need an expansion, which completing must never run.
_morvex_dequote() {
  local word=$1 quote= c i
  REPLY=
  if [[ $word == '~' || $word == '~/'* ]]; then
    REPLY=$HOME
    word=${word:1}
  fi
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      [[ $c == "'" ]] && quote= || REPLY+=$c
    elif [[ $c == '$' || $c == '`' ]]; then
      return 1
    elif [[ $c == '\' ]]; then
      c=${word:i+1:1}
      if [[ -z $quote || $c == [\$\`\"\\] ]]; then
        REPLY+=$c
        ((i++))
      else
        REPLY+='\'
      fi
    elif [[ $c == '"' && $quote != "'" ]]; then
      [[ $quote ]] && quote= || quote=$c
    elif [[ $c == "'" && -z $quote ]]; then
      quote=$c
    else
      REPLY+=$c
    fi
  done
}

# Globbing by hand rather than compgen -f, which removes quotes only inside
# an interactive completion, so the script behaves the same when sourced
# into any shell.
_morvex_databases() {
  local REPLY path restore
  _morvex_dequote "$1" || return
  restore=$(shopt -p failglob nullglob)
  shopt -u failglob
  shopt -s nullglob
  for path in "$REPLY"*; do
    [[ -d $path || $path == *.[pP][dD][bB] ]] && COMPREPLY+=("$path")
  done
  eval "$restore"
  compopt -o filenames 2>/dev/null
}

# Runs the listing only on a regular file that can be read: a FIFO or a
# device would be consumed or would block the shell. A database that the
# tool refuses gives no IDs, even those listed before the error, and its
# message goes nowhere.
_morvex_ids() {
  local REPLY ids
  _morvex_dequote "$1" || return
  [[ -f $REPLY && -r $REPLY ]] || return
  ids=$(LC_ALL=C command morvex v "$REPLY" </dev/null 2>/dev/null |
    LC_ALL=C awk -v prefix="$2" \
      '{ id = substr($0, 6, 6); if (index(id, prefix) == 1) print id }'
    exit "${PIPESTATUS[0]}") || return
  [[ $ids ]] && mapfile -t COMPREPLY <<<"$ids"
}

_morvex() {
  local cur prev words cword
  COMPREPLY=()
  # bash-completion's helpers, where installed, also complete the file of a
  # redirection and leave it out of the words.
  if declare -F _init_completion >/dev/null; then
    _init_completion || return
  else
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    # Only the part before the cursor, which is what bash replaces.
    cur=${words[cword]}
    while [[ $cur && ${COMP_LINE:0:COMP_POINT} != *"$cur" ]]; do
      cur=${cur%?}
    done
  fi
  case $cword in
    1) mapfile -t COMPREPLY < <(compgen -W 'v p e' -- "$cur") ;;
    2) _morvex_databases "$cur" ;;
    3) [[ ${words[1]} == [pe]* ]] && _morvex_ids "${words[2]}" "$cur" ;;
  esac
  return 0
}
complete -F _morvex morvex
