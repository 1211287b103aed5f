# Bash completion for morvex: the command, then a database (*.pdb, *.PDB or a
# directory to descend into), then, after p or e, the unique IDs of that
# database's records as the listing writes them. bash-completion loads this
# file by itself; without it, source the file from ~/.bashrc.

# _morvex_dequote WORD: reads WORD as the shell would, without running
# anything. Sets REPLY to the name it stands for: quotes and backslashes
# removed, a leading ~ made $HOME and each $NAME or ${NAME} replaced by the
# variable's value. KEPT is the same with the leading ~ and the variables
# outside double quotes as typed, which is how bash wants a candidate for
# that word back: it quotes the rest itself. BREAK is the length of KEPT up
# to the last unquoted : or = that bash breaks words at, where its own word
# begins, and CLOSED is
# 1 when the word ends in ~ or $NAME, which a further character would
# change. Fails on a word that needs any other expansion, which completing
# must never run, or names an unset variable.
_morvex_dequote() {
  local word=$1 quote= c i name
  REPLY= KEPT= BREAK=0 CLOSED=0
  if [[ $word == '~' || $word == '~/'* ]]; then
    REPLY=$HOME KEPT='~'
    word=${word:1}
    [[ $word ]] || CLOSED=1
  fi
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    CLOSED=0
    if [[ $quote == "'" ]]; then
      [[ $c == "'" ]] && quote= || REPLY+=$c KEPT+=$c
    elif [[ $c == '$' ]]; then
      [[ ${word:i} =~ ^\$([A-Za-z_][A-Za-z0-9_]*|\{[A-Za-z_][A-Za-z0-9_]*\}) ]] ||
        return 1
      c=${BASH_REMATCH[0]}
      name=${BASH_REMATCH[1]#\{}
      name=${name%\}}
      [[ -v $name ]] || return 1
      REPLY+=${!name}
      [[ $quote ]] && KEPT+=${!name} || KEPT+=$c
      ((i += ${#c} - 1))
      [[ $c != *\} && -z ${word:i+1} ]] && CLOSED=1
    elif [[ $c == '`' ]]; then
      return 1
    elif [[ $c == '\' ]]; then
      c=${word:i+1:1}
      if [[ -z $quote || $c == [\$\`\"\\] ]]; then
        REPLY+=$c KEPT+=$c
        ((i++))
      else
        REPLY+='\' KEPT+='\'
      fi
    elif [[ $c == '"' ]]; then
      [[ $quote ]] && quote= || quote=$c
    elif [[ $c == "'" && -z $quote ]]; then
      quote=$c
    else
      REPLY+=$c KEPT+=$c
      [[ ($c == : || $c == =) && -z $quote &&
        $COMP_WORDBREAKS == *"$c"* ]] && BREAK=${#KEPT}
    fi
  done
  return 0
}

# Globbing by hand rather than compgen -f, which removes quotes only inside
# an interactive completion, so the script behaves the same when sourced
# into any shell. Each name found is offered as typed, its new part added.
_morvex_databases() {
  local REPLY KEPT BREAK CLOSED path restore
  _morvex_dequote "$1" || return
  restore=$(shopt -p failglob nullglob)
  shopt -u failglob
  shopt -s nullglob
  local -a paths=("$REPLY"*)
  if ((CLOSED)); then
    paths=()
    [[ -e $REPLY ]] && paths=("$REPLY")
  fi
  eval "$restore"
  for path in "${paths[@]}"; do
    [[ -d $path || $path == *.[pP][dD][bB] ]] &&
      COMPREPLY+=("${KEPT:BREAK}${path:${#REPLY}}")
  done
  compopt -o filenames 2>/dev/null
}

# Runs the listing only on a regular file that can be read: a FIFO or a
# device would be consumed or would block the shell. A database that the
# tool refuses gives no IDs, even those listed before the error, and its
# message goes nowhere. Only a record's line gives an ID: the marks, the ID
# and the category column, which closes on that line unless its label holds
# a line break; any other line is a record's text. The typed start is kept,
# as the tool reads it: hexadecimal in either case, 0x or not, leading
# zeros optional.
_morvex_ids() {
  local REPLY KEPT BREAK CLOSED typed ids
  _morvex_dequote "$2" || return
  typed=$REPLY
  [[ $typed =~ ^(0[xX])?[0-9a-fA-F]*$ ]] || return
  _morvex_dequote "$1" || return
  [[ -f $REPLY && -r $REPLY ]] || return
  ids=$(LC_ALL=C command morvex v "$REPLY" </dev/null 2>/dev/null |
    LC_ALL=C awk -v typed="$typed" '
      function offer(rest) {
        print typed (upper ? toupper(rest) : rest)
      }
      BEGIN {
        upper = typed ~ /[A-F]/
        digits = tolower(typed)
        sub(/^0x/, "", digits)
        bare = digits
        sub(/^0+/, "", bare)
      }
      /^[D-][X-][B-][S-] [0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f] \(/ &&
      (index(substr($0, 14, 18), ") ") || length($0) < 30) {
        id = substr($0, 6, 6)
        if (digits == "" || index(id, digits) == 1) {
          offer(substr(id, length(digits) + 1))
        } else {
          sub(/^0+/, "", id)
          if (bare == "" || index(id, bare) == 1)
            offer(substr(id, length(bare) + 1))
        }
      }'
    exit "${PIPESTATUS[0]}") || return
  [[ $ids ]] && mapfile -t COMPREPLY <<<"$ids"
}

# Without bash-completion: the words as typed, and the current one up to
# the cursor, which is what bash replaces. Bash cuts a word at each : or =
# of COMP_WORDBREAKS into words of their own; as bash-completion does, they
# are joined again.
_morvex_words() {
  local i piece at=0 start glued=0
  words=() cword=0
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    piece=${COMP_WORDS[i]}
    start=$at
    while [[ ${COMP_LINE:start:1} == [[:space:]] ]]; do
      ((start++))
    done
    if ((i > 0 && start == at)) && [[ $glued == 1 || $piece =~ ^[:=]+$ ]]; then
      words[-1]+=$piece
    else
      words+=("$piece")
    fi
    [[ $piece =~ ^[:=]+$ ]] && glued=1 || glued=0
    ((at = start + ${#piece}))
    ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
  done
  cur=${words[cword]}
  while [[ $cur && ${COMP_LINE:0:COMP_POINT} != *"$cur" ]]; do
    cur=${cur%?}
  done
}

_morvex() {
  local cur prev words cword
  COMPREPLY=()
  # bash-completion's helpers, where installed, also complete the file of a
  # redirection and leave it out of the words, and complete a variable's
  # name.
  if declare -F _init_completion >/dev/null; then
    _init_completion -n := || return
  else
    _morvex_words
  fi
  case $cword in
    1) mapfile -t COMPREPLY < <(compgen -W 'v p e' -- "$cur") ;;
    2) _morvex_databases "$cur" ;;
    3) [[ ${words[1]} == [pe]* ]] && _morvex_ids "${words[2]}" "$cur" ;;
  esac
  return 0
}
complete -F _morvex morvex
