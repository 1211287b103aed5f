#!/bin/sh
# Builds the Debian package with CPack and checks its control fields, its
# files, their owners and modes, the compressed man page, and that the
# binary unpacked from it works like the built one.
# Usage: debian_package.sh CPACK BUILD_DIR MORVEX VERSION PAGE EXAMPLES
set -eu
. "$(dirname "$0")/common.sh"
cpack=$1 build_dir=$2 built=$3 version=$4 page=$5 examples=$6

requireTools dpkg dpkg-deb dpkg-shlibdeps objdump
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
fi

dpkg-deb --contents "$deb" >"$work/contents"
cat "$work/contents"
awk '{ print $1, $2, $6 }' "$work/contents" | sort -k 3 >"$work/files"
cat >"$work/expected" <<'END'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/morvex
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/morvex.1.gz
END
cmp -s "$work/expected" "$work/files" || {
  fail "the package's files, owners or modes differ from the expected ones:"
  diff "$work/expected" "$work/files" || true
}

root=$work/root
dpkg -x "$deb" "$root"
manual=$root/usr/share/man/man1/morvex.1.gz
if [ -f "$manual" ]; then
  # gzip -9n: deflate, no name and no time stamp, maximum compression.
  header=$(od -An -tx1 -N9 "$manual" | tr -d ' \n')
  [ "$header" = 1f8b08000000000002 ] ||
    fail "morvex.1.gz has the header $header, not that of gzip -9n"
  gzip -dc "$manual" | cmp -s "$page" - ||
    fail "morvex.1.gz does not hold $page"
fi

installed=$root/usr/bin/morvex
sameAsBuilt "$built" "$installed" "$examples"
finish
