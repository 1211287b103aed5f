#!/bin/sh
# The Windows zip: built twice from the same source, at different times and
# in build directories of different paths, it is the same bytes; it holds
# morvex.exe, the samples, the manual as HTML, and the licence and README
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
build "$work/one"
sleep 1
build "$work/second/build/at/a/longer/path"
sha256sum "$work/one/$name.zip" "$work/second/build/at/a/longer/path/$name.zip"
cmp "$work/one/$name.zip" "$work/second/build/at/a/longer/path/$name.zip"

mkdir "$work/unzipped"
(cd "$work/unzipped" && "$cmake" -E tar xf "$work/one/$name.zip")
cd "$work/unzipped/$name"
status=0
for file in morvex.exe morvex.html LICENSE.txt README.txt \
  examples/MemoDB.pdb examples/ToDoDB.pdb examples/AddressDB.pdb; do
  [ -s "$file" ] || {
    echo "the zip has no $file" >&2
    status=1
  }
done
for text in LICENSE.txt README.txt; do
  lines=$(wc -l <"$text")
  crlf=$(grep -c "$(printf '\r')\$" "$text" || true)
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || {
    echo "$text: $crlf of its $lines lines end in CR LF" >&2
    status=1
  }
done
grep -q '<html' morvex.html || {
  echo "morvex.html is no HTML page" >&2
  status=1
}
exit $status
