#!/bin/sh
# Builds the Debian package with CPack and checks its control fields, its
# files, their owners and modes, the compressed man page and changelog, the
# copyright file, and that the binary unpacked from it works like the built
# one.
# Usage: debian_package.sh CPACK BUILD_DIR MORVEX VERSION PAGE SOURCE_DIR
set -eu
. "$(dirname "$0")/common.sh"
cpack=$1 build_dir=$2 built=$3 version=$4 page=$5 source_dir=$6
examples=$source_dir/examples

requireTools dpkg dpkg-deb dpkg-shlibdeps file objdump
"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/cpack" \
  >"$work/log" 2>&1 || {
  cat "$work/log"
  fail "cpack -G DEB failed"
  finish
}
deb=$work/cpack/morvex_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || {
  ls "$work/cpack"
  fail "no package $(basename "$deb")"
  finish
}
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = morvex ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -ge 2 ] ||
  fail "the Description has no long description"

# The dependencies are those that dpkg-shlibdeps finds for the binary: the C
# library always, the C++ runtime when it is not linked in.
depends=$(field Depends)
echo "$depends" | grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' ||
  fail "Depends: $depends lacks libc6"
if objdump -p "$built" | grep -q 'NEEDED *libstdc++\.so\.6'; then
  echo "$depends" | grep -Eq '(^|, )libstdc\+\+6( |,|$)' ||
    fail "Depends: $depends lacks libstdc++6"
else
  # With the C++ runtime linked in, the binary needs the C library alone:
  # each other library would be mapped at every start, for nothing.
  needed=$(objdump -p "$built" | awk '$1 == "NEEDED" { print $2 }' |
    grep -Ev '^(libc\.so\.6|ld-linux.*)$' || true)
  [ -z "$needed" ] || fail "the binary needs" $needed
fi

dpkg-deb --contents "$deb" >"$work/contents"
cat "$work/contents"
awk '{ print $1, $2, $6 }' "$work/contents" | sort -k 3 >"$work/files"
cat >"$work/expected" <<'END'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/morvex
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/morvex
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/morvex/
-rw-r--r-- root/root ./usr/share/doc/morvex/README
-rw-r--r-- root/root ./usr/share/doc/morvex/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/morvex/copyright
drwxr-xr-x root/root ./usr/share/doc/morvex/examples/
-rw-r--r-- root/root ./usr/share/doc/morvex/examples/AddressDB.pdb
-rw-r--r-- root/root ./usr/share/doc/morvex/examples/MemoDB.pdb
-rw-r--r-- root/root ./usr/share/doc/morvex/examples/ToDoDB.pdb
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/morvex.1.gz
drwxr-xr-x root/root ./usr/share/zsh/
drwxr-xr-x root/root ./usr/share/zsh/vendor-completions/
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_morvex
END
cmp -s "$work/expected" "$work/files" || {
  fail "the package's files, owners or modes differ from the expected ones:"
  diff "$work/expected" "$work/files" || true
}

root=$work/root
dpkg -x "$deb" "$root"
doc=$root/usr/share/doc/morvex

# gzipped PACKAGED ORIGINAL: PACKAGED holds ORIGINAL, compressed by gzip -9n.
gzipped() {
  [ -f "$1" ] || return 0
  # Deflate, no name and no time stamp, maximum compression.
  header=$(od -An -tx1 -N9 "$1" | tr -d ' \n')
  [ "$header" = 1f8b08000000000002 ] ||
    fail "$(basename "$1") has the header $header, not that of gzip -9n"
  gzip -dc "$1" | cmp -s "$2" - || fail "$(basename "$1") does not hold $2"
}
gzipped "$root/usr/share/man/man1/morvex.1.gz" "$page"
gzipped "$doc/changelog.gz" "$source_dir/doc/changelog"

[ ! -f "$doc/README" ] || cmp -s "$source_dir/doc/README" "$doc/README" ||
  fail "the package's README differs from the source's doc/README"
for file in examples/MemoDB.pdb examples/ToDoDB.pdb examples/AddressDB.pdb; do
  [ ! -f "$doc/$file" ] || cmp -s "$source_dir/$file" "$doc/$file" ||
    fail "the package's $file differs from the source's"
done
share=$root/usr/share
for file in "morvex.bash bash-completion/completions/morvex" \
            "_morvex zsh/vendor-completions/_morvex"; do
  set -- $file
  [ ! -f "$share/$2" ] || cmp -s "$source_dir/completion/$1" "$share/$2" ||
    fail "the package's $2 differs from the source's $1"
done

# The copyright file is in Debian's machine-readable format and carries
# the terms of LICENSE word for word.
copyright=$doc/copyright
if [ -f "$copyright" ]; then
  format=https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
  [ "$(head -1 "$copyright")" = "Format: $format" ] ||
    fail "copyright does not begin with the Format line"
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" \
    "$copyright" || fail "copyright does not name the holder of LICENSE"
  sed -n '/^License: Expat$/,/^$/p' "$copyright" | sed -e 1d -e '/^$/d' \
    -e 's/^ //' -e 's/^\.$//' >"$work/terms"
  sed -n '/^Permission/,$p' "$source_dir/LICENSE" | cmp -s - "$work/terms" ||
    fail "the terms in copyright differ from those of LICENSE"
fi

installed=$root/usr/bin/morvex
sameAsBuilt "$built" "$installed" "$examples"
finish
