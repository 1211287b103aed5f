#!/bin/sh
# What a console shows of morvex.exe's output: wine's cmd.exe runs it in a
# tmux window, whose screen the test reads. The Japanese samples in a
# Japanese console (code page 932), the Western memo in a Western one after
# "chcp 1252", and a memo long enough that a character falls across two
# writes, must all appear as their characters; and morvex.exe started alone
# in a console whose window does not show ends without waiting for a key.
#
#   console.sh RUNNER PREFIX MORVEX_EXE SOURCE_DIR
#
# RUNNER (run-under-wine.sh) makes the wine prefix PREFIX; the locales,
# from which wine takes the code pages, are made here with localedef.
set -eu
runner=$1 prefix=$2 morvex=$3 source=$4
command -v tmux >/dev/null 2>&1 || {
  echo "tmux is not installed: tools/install-build-deps.sh --windows" >&2
  exit 77
}
work=$(mktemp -d)
socket=morvex-console-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
sh "$runner" "$prefix" cmd /c exit
for locale in ja_JP fr_FR; do
  localedef -i $locale -f UTF-8 "$work/$locale.UTF-8" >/dev/null 2>&1 ||
    [ -d "$work/$locale.UTF-8" ] || {
    echo "localedef cannot make $locale.UTF-8 (the locales package)" >&2
    exit 77
  }
done

windows() { printf 'Z:%s' "$1" | tr / '\\'; }
exe=$(windows "$morvex")

# A memo of 1330 lines of a one-byte "x" and |count| times the kanji 日 in
# |encoding|, in place of the sample's last record (0013ab), as $work/NAME:
# a write of a whole buffer ends inside a kanji, whose other bytes begin
# the next. Its line as the screen shows it is in $long_line.
offset=$(od -An -tu1 -j102 -N4 "$source/examples/MemoDB.pdb" |
  awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }')
long_memo() {
  name=$1 encoding=$2 count=$3
  long_line=x$(i=0; while [ $i -lt "$count" ]; do printf '日'; i=$((i + 1)); done)
  head -c "$offset" "$source/examples/MemoDB.pdb" >"$work/$name"
  printf '%s\n' "$long_line" | iconv -f UTF-8 -t "$encoding" >"$work/line"
  yes "$(cat "$work/line")" | head -n 1330 >>"$work/$name"
  printf '\0' >>"$work/$name"
}

status=0

# Runs cmd.exe in |locale| in |folder|, types each line that follows, and
# leaves the screen in $work/screen once the last has run.
console() {
  locale=$1 folder=$2
  shift 2
  tmux -L "$socket" -u new-session -d -s console -x 200 -y 100 -c "$folder" \
    env WINEPREFIX="$prefix" WINEDEBUG=-all LOCPATH="$work" \
    LC_ALL="$locale.UTF-8" wine cmd
  # Typed once cmd.exe reads them: the terminal's own echo would take any
  # line typed before.
  awaits console '>$' || {
    tmux -L "$socket" kill-server
    return 0
  }
  for line in "$@" 'echo end-of-%OS%'; do
    tmux -L "$socket" send-keys -t console -l "$line"
    tmux -L "$socket" send-keys -t console Enter
  done
  awaits console '^end-of-Windows_NT' || true
  tmux -L "$socket" kill-server
}

# Waits for a line of the screen of |session| to match |pattern|, leaving
# the screen in $work/screen; fails after half a minute.
awaits() {
  tries=0
  until tmux -L "$socket" capture-pane -p -t "$1" >"$work/screen" &&
    grep -q -- "$2" "$work/screen"; do
    tries=$((tries + 1))
    if [ $tries -gt 60 ]; then
      echo "no line of the screen matches $2; the screen:" >&2
      cat "$work/screen" >&2
      status=1
      return 1
    fi
    sleep 0.5
  done
}

# Every line of the long memo on the screen but the last, which the prompt
# may follow.
shows_long_memo() {
  grep '^x' "$work/screen" | sed '$d' >"$work/memo"
  if [ ! -s "$work/memo" ] ||
    grep -vxF "$long_line" "$work/memo" >"$work/wrong"; then
    echo "the long memo's lines are not its characters:" >&2
    head -3 "$work/wrong" >&2
    status=1
  fi
}

# Each of the lines that follow, whole, on the screen.
shows() {
  for line in "$@"; do
    grep -qxF -- "$line" "$work/screen" || {
      echo "not on the screen: $line" >&2
      status=1
    }
  done
}

long_memo Long.pdb SHIFT_JIS 49
console ja_JP "$source/examples" \
  "$exe p $(windows "$work/Long.pdb") 13ab" \
  "$exe v MemoDB.pdb" \
  "$exe p AddressDB.pdb 13ab" \
  "$exe p MemoDB.pdb 1"
shows \
  '---- 0013a9 (    日記) 今日の日記' \
  '       姓佐藤' \
  ' (読み)  さとう' \
  '     役職部長' \
  "$exe: MemoDB.pdb: 000001no such UID."
shows_long_memo

# A Western console: UTF-8, where a character may have three bytes, the
# Western memo after chcp 1252, and a Japanese database after chcp 932.
long_memo Long8.pdb UTF-8 33
console fr_FR "$source/examples/western" \
  'chcp 65001' \
  "$exe p $(windows "$work/Long8.pdb") 13ab" \
  'chcp 1252' \
  "$exe v MemoDB.pdb" \
  "$exe p MemoDB.pdb 3002" \
  'chcp 932' \
  "$exe v ..\\AddressDB.pdb"
shows \
  '-X-- 003002 (    Bureau) Réunion du comité' \
  'Réunion du comité' \
  '• budget : 1 200 €' \
  '-X-- 0013ab (パーソナル) 佐藤 花子'
shows_long_memo

# Alone in wine's console, whose window is hidden: the usage and no wait.
tmux -L "$socket" -u new-session -d -s alone -x 200 -y 50 \
  env WINEPREFIX="$prefix" WINEDEBUG=-all sh -c \
  "wine '$morvex'; echo \"ended with \$?\"; sleep 600"
awaits alone '^ended with 255' || true
exit $status
