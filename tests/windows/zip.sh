#!/bin/sh
# The Windows zip: built twice from the same source, at different times and
# in build directories of different paths, it is the same bytes; every
# entry is deflated, and neither the files in it nor those that CPack puts
# beside it name the folder that it was built in. It holds morvex.exe, the
# samples, the manual as HTML, made for Windows, and the licence and README
# with Windows line ends.
# Usage: zip.sh CMAKE CPACK SOURCE_DIR VERSION
set -eu
cmake=$1 cpack=$2 source=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=morvex-$version-windows-x86_64
umask 022

build() {
  "$cmake" -S "$source" -B "$1" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" >/dev/null
  "$cmake" --build "$1" >/dev/null
  (cd "$1" && "$cpack" -G External >/dev/null)
}
one=$work/one
second=$work/second/build/at/a/longer/path
build "$one"
sleep 1
build "$second"
sha256sum "$one/$name.zip" "$second/$name.zip"
cmp "$one/$name.zip" "$second/$name.zip"

status=0
complain() {
  echo "$*" >&2
  status=1
}

# unzip -Z: one line per entry, after its version of zip; its method is the
# sixth column.
unzip -Z "$one/$name.zip" | awk '$2 ~ /^[0-9]\.[0-9]$/' >"$work/entries"
awk '{ print $NF }' "$work/entries" >"$work/names"
cat >"$work/expected" <<END
$name/LICENSE.txt
$name/README.txt
$name/examples/AddressDB.pdb
$name/examples/MemoDB.pdb
$name/examples/ToDoDB.pdb
$name/examples/western/AddressDB.pdb
$name/examples/western/MemoDB.pdb
$name/morvex.exe
$name/morvex.html
END
diff "$work/expected" "$work/names" >&2 ||
  complain "the zip holds other entries than these, in this order"
awk '$6 != "defN" { print $NF ": " $6 }' "$work/entries" >"$work/stored"
[ ! -s "$work/stored" ] || complain "not deflated: $(cat "$work/stored")"

mkdir "$work/unzipped"
(cd "$work/unzipped" && unzip -q "$one/$name.zip")
for folder in "$one" "$second"; do
  grep -rlF "$folder" "$work/unzipped" "$folder/$name".* >"$work/named" || true
  [ ! -s "$work/named" ] || complain "these name $folder: $(cat "$work/named")"
done

cd "$work/unzipped/$name"
for file in $(sed "s|^$name/||" "$work/expected"); do
  [ -s "$file" ] || complain "the zip's $file is empty"
done
for sample in examples/*.pdb examples/western/*.pdb; do
  cmp "$sample" "$source/$sample" || complain "$sample is not the sample"
done
for text in LICENSE.txt README.txt; do
  lines=$(wc -l <"$text")
  crlf=$(grep -c "$(printf '\r')\$" "$text" || true)
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] ||
    complain "$text: $crlf of its $lines lines end in CR LF"
done
grep -q '<html' morvex.html || complain "morvex.html is no HTML page"

# The manual is the Windows page: its WINDOWS section before the commands,
# examples for cmd.exe and PowerShell, and nothing of Linux's folders.
for place in /tmp TMPDIR /usr/ /dev/ '$ ' iconv; do
  ! grep -qF -- "$place" morvex.html || complain "morvex.html names $place"
done
for example in '&gt; morvex v ' 'PS&gt; morvex e ' 'for /f'; do
  grep -qF -- "$example" morvex.html ||
    complain "morvex.html shows no $example"
done
windows=$(grep -n 'id="WINDOWS"' morvex.html | cut -d: -f1)
commands=$(grep -n 'id="COMMANDS"' morvex.html | cut -d: -f1)
[ -n "$windows" ] && [ -n "$commands" ] && [ "$windows" -lt "$commands" ] ||
  complain "morvex.html has no WINDOWS section before its COMMANDS"
lint=$(mandoc -T lint -W warning "$one/doc/morvex.1" 2>&1 || true)
[ -z "$lint" ] || complain "the Windows page: $lint"
exit $status
