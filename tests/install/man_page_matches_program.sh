#!/bin/sh
# Checks the man page against the program: morvex is driven into every
# outcome it has, and the usage text, the lines and messages it writes and
# its exit statuses must all be in the formatted page, while every message
# that the page lists must be one that a run wrote.
# Usage: man_page_matches_program.sh MORVEX PAGE SAMPLE DAMAGER ALLOCATION
# where DAMAGER is make_damaged_databases, which writes the damaged files,
# and ALLOCATION is allocation_message, which prints the message that the
# tests expect when memory runs out.
set -eu
. "$(dirname "$0")/common.sh"
morvex=$1 page=$2 sample=$3 damager=$4 allocation=$5

requireTools groff
[ -c /dev/full ] || skip "there is no /dev/full to make writes fail"
# Lines as wide as the paragraphs and no hyphenation, so that no text is
# broken across lines; no bold or underlining, so that it is plain text.
groff -man -Tascii -rLL=2000n -rHY=0 -P-cbou "$page" >"$work/page"
sed 's/^ *//' "$work/page" >"$work/page.lines"
tr '\n' ' ' <"$work/page" | tr -s ' ' >"$work/page.flat"
awk '/^EXIT STATUS/ { on = 1; next } /^[A-Z]/ { on = 0 } on' "$work/page" \
  >"$work/exit-statuses"
# The tags of the list that follows "The messages are:".
awk '/^[A-Z]/ { on = 0 } on && /^       [^ ]/ { print substr($0, 8) }
     / The messages are:$/ { on = 1 }' "$work/page" >"$work/listed"
[ -s "$work/listed" ] || fail "the page lists no messages"

# Messages begin with the invocation name; the page shows them as written
# when it is morvex.
mkdir "$work/bin"
ln -s "$morvex" "$work/bin/morvex"
PATH=$work/bin:$PATH
export PATH

# run EXPECTED-STATUS OUTPUT COMMAND...: runs COMMAND in $work with its
# standard output on OUTPUT and its standard error in $work/err. The status
# must be the expected one, and one that the page explains.
run() {
  expected=$1 output=$2
  shift 2
  status=0
  (cd "$work" && "$@") >"$output" 2>"$work/err" || status=$?
  [ "$status" -eq "$expected" ] || fail "$*: status $status, not $expected"
  grep -Eq "^ +$status( |\$)" "$work/exit-statuses" ||
    fail "exit status $status is not under EXIT STATUS"
}

# oneLine COMMAND...: the run wrote a single line on standard error.
oneLine() {
  [ "$(wc -l <"$work/err")" -eq 1 ] || {
    fail "$* did not write one line on standard error: $(cat "$work/err")"
    return 1
  }
}

# The usage text, line by line and equally indented, in the page.
run 255 /dev/null morvex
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

# A line that the dispatcher writes without a database path is a line of
# the page; the page writes the command argument as "name".
ownLine() {
  run 2 /dev/null morvex "$@"
  oneLine morvex "$@" && grep -qxFf "$work/err" "$work/page.lines" ||
    fail "morvex $* wrote a line that is not in the page: $(cat "$work/err")"
}
ownLine p "$sample"
ownLine e "$sample"
ownLine name "$sample"

# A database that cannot be opened: the path and the system's words for
# it, in the form that the page shows.
missing=$work/no-such.pdb
run 1 /dev/null morvex v "$missing"
oneLine morvex v "$missing" && grep -q "^$missing: ." "$work/err" ||
  fail "morvex v $missing wrote: $(cat "$work/err")"
grep -qx 'file: error' "$work/page.lines" ||
  fail "the page does not show the form file: error"

run 0 "$work/out" morvex v "$sample"
uid=$(awk 'NR == 1 { print $2 }' "$work/out")
[ -n "$uid" ] || fail "cannot find the first record of $sample"

# reported PATH EXPECTED-STATUS OUTPUT COMMAND...: a run that reports an
# error as "morvex: PATH: message"; the message goes to $work/messages.
: >"$work/messages"
reported() {
  path=$1
  shift
  run "$@"
  shift 2
  if oneLine "$@" && grep -qF "morvex: $path: " "$work/err"; then
    sed "s|^morvex: $path: ||" "$work/err" >>"$work/messages"
  else
    fail "$* did not report an error for $path: $(cat "$work/err")"
  fi
}

# Scratch inputs: a file that is no database, the sample cut inside its
# record index, the sample's header with a full index and nothing after it,
# the sample under the name that "e self.txt self" writes, and a full
# device as the file of the first record.
printf 'Not a database at all, just some text.\n' >"$work/text.pdb"
"$damager" "$sample" "$work" || fail "cannot write the damaged databases"
cp "$sample" "$work/self.txt"
ln -s /dev/full "$work/$uid.txt"

reported text.pdb 2 /dev/null morvex v text.pdb
reported cut.pdb 2 /dev/null morvex v cut.pdb
# The page's own example of a missing unique ID.
reported "$sample" 2 /dev/null morvex p "$sample" 1a2b
reported "$sample" 2 /dev/null morvex e "$sample" no-such-directory/"$uid"
reported self.txt 2 /dev/null morvex e self.txt self
reported "$sample" 2 /dev/null morvex e "$sample" "$uid"
reported "$sample" 2 /dev/full morvex p "$sample" "$uid"

# Memory runs out at the record index when the address space is just too
# small for an index of 65535 entries but large enough for everything the
# program allocated before it: below that it cannot start or fails
# earlier, above it reads on to the end of this file, which holds nothing
# after its index. The limits go up in steps well under the index's
# 512 KiB; the first run that reports an error about the file tells which.
index=$work/index.pdb
limited() {
  sh -c 'ulimit -v "$1" && shift && exec "$@"' sh "$@"
}
morvex v "$index" >/dev/null 2>"$work/unlimited" || true
found=
limit=512
while [ "$limit" -le 65536 ]; do
  limited "$limit" morvex v "$index" >/dev/null 2>"$work/err" || true
  if grep -qF "morvex: $index: " "$work/err"; then
    cmp -s "$work/err" "$work/unlimited" || found=$limit
    break
  fi
  limit=$((limit + 128))
done
if [ -n "$found" ]; then
  reported "$index" 2 /dev/null limited "$found" morvex v "$index"
else
  # A sanitizer's shadow memory, for one, needs more address space than any
  # limit that would fail the index: take that one text from the tests.
  echo "no address-space limit fails the index; the tests give its message"
  "$allocation" >>"$work/messages" || fail "$allocation failed"
fi

# Every message written is in the page; every message listed was written,
# the page's xxxxxx standing for the unique ID's hexadecimal digits.
while IFS= read -r message; do
  grep -qF -- "$message" "$work/page.flat" ||
    fail "message \"$message\" is not in the page"
done <"$work/messages"
while IFS= read -r listed; do
  pattern=$(printf '%s\n' "$listed" |
    sed -e 's/[][\.*^$+?(){}|]/\\&/g' -e 's/xxxxxx/[0-9a-f]{6,}/')
  grep -Eqx -- "$pattern" "$work/messages" ||
    fail "the page lists \"$listed\", which no run wrote"
done <"$work/listed"
finish
