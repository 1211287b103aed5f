#!/bin/sh
# Checks the man page against the program: the usage text that morvex prints,
# the lines it writes itself, its exit statuses and every message text in
# its sources must all be in the formatted page.
# Usage: man_page_matches_program.sh MORVEX PAGE SOURCE_DIR SAMPLE
set -eu
. "$(dirname "$0")/common.sh"
morvex=$1 page=$2 source_dir=$3 sample=$4

requireTools groff
# Lines as wide as the paragraphs and no hyphenation, so that no text is
# broken across lines; no bold or underlining, so that it is plain text.
groff -man -Tascii -rLL=2000n -rHY=0 -P-cbou "$page" >"$work/page"
sed 's/^ *//' "$work/page" >"$work/page.lines"
tr '\n' ' ' <"$work/page" | tr -s ' ' >"$work/page.flat"
awk '/^EXIT STATUS/ { on = 1; next } /^[A-Z]/ { on = 0 } on' "$work/page" \
  >"$work/exit-statuses"

# Messages begin with the invocation name; the page shows them as written
# when it is morvex.
mkdir "$work/bin"
ln -s "$morvex" "$work/bin/morvex"
PATH=$work/bin:$PATH
export PATH

# A status that morvex returned must be one that the page explains.
checkStatus() {
  grep -Eq "^ +$1( |\$)" "$work/exit-statuses" ||
    fail "exit status $1 is not under EXIT STATUS"
}

# run EXPECTED-STATUS ARG...: runs morvex ARG... in $work.
run() {
  expected=$1
  shift
  runIn "$work" morvex "$@"
  [ "$status" -eq "$expected" ] ||
    fail "morvex $*: status $status, not $expected"
  checkStatus "$status"
}

# The usage text, line by line and equally indented, in the page.
run 255
[ -s "$work/err" ] || fail "morvex: no usage text"
awk -v usage="$work/err" '
  BEGIN { while ((getline text < usage) > 0) want[count++] = text }
  { line[NR] = $0 }
  END {
    for (i = 1; i <= NR; i++) {
      at = index(line[i], want[0])
      indent = substr(line[i], 1, at - 1)
      if (at == 0 || indent ~ /[^ ]/ || substr(line[i], at) != want[0])
        continue
      for (k = 1; k < count && line[i + k] == indent want[k]; k++)
        ;
      if (k == count)
        exit 0
    }
    exit 1
  }' "$work/page" || {
  fail "the usage text is not in the page:"
  cat "$work/err"
}

# The version in the banner is the one in the page's title line.
version=$(sed -n '1s/^morvex \([^ ]*\) .*/\1/p' "$work/err")
grep -q "^\\.TH .*\"morvex $version\"" "$page" ||
  fail "the .TH line does not give version $version"

# A line that the dispatcher writes itself is a line of the page; the page
# writes the command argument as "name".
ownLine() {
  run 2 "$@"
  [ "$(wc -l <"$work/err")" -eq 1 ] &&
    grep -qxFf "$work/err" "$work/page.lines" ||
    fail "morvex $* wrote a line that is not in the page: $(cat "$work/err")"
}
ownLine p "$sample"
ownLine e "$sample"
ownLine name "$sample"

# The other outcomes: a database that cannot be opened, a listing, and a
# reported error.
run 1 v "$work/no-such.pdb"
run 0 v "$sample"
run 2 p "$sample" ffffffff

# Every message text in the sources: a quoted text that ends in a full stop,
# less a leading printf conversion (the UID put before "no such UID.") and
# the spaces that join it to a prefix.
for directory in cli commands pdb; do
  sed 's@//.*@@' "$source_dir/$directory"/*.h "$source_dir/$directory"/*.cpp
done | grep -o '"[^"]*\."' |
  sed -e 's/^"//' -e 's/"$//' -e 's/^%[-0-9]*[a-z]//' -e 's/^ *//' |
  grep . | sort -u >"$work/messages"
[ "$(wc -l <"$work/messages")" -ge 8 ] ||
  fail "only $(wc -l <"$work/messages") message texts found in $source_dir"
while IFS= read -r message; do
  grep -qaF -- "$message" "$morvex" ||
    fail "message \"$message\" is not in the binary"
  grep -qF -- "$message" "$work/page.flat" ||
    fail "message \"$message\" is not in the page"
done <"$work/messages"
finish
