# Helpers for the install tests, read with `.`: a scratch directory that goes
# away on exit, skipping, and running two copies of morvex side by side.

# Byte-wise sorting and matching, whatever the caller's locale.
LC_ALL=C
export LC_ALL

# CTest counts this status as skipped rather than passed or failed.
SkipStatus=77

skip() {
  echo "skipped: $*"
  exit "$SkipStatus"
}

requireTools() {
  for needed in "$@"; do
    command -v "$needed" >/dev/null 2>&1 || skip "$needed is not installed"
  done
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM

# runIn DIR PROGRAM ARG...: runs PROGRAM in DIR, its standard output and
# error in DIR/out and DIR/err and its exit status in DIR/status.
runIn() {
  dir=$1
  shift
  status=0
  (cd "$dir" && exec "$@") >"$dir/out" 2>"$dir/err" || status=$?
  echo "$status" >"$dir/status"
}

# compareRun BUILT INSTALLED ARG...: runs both binaries with the same
# arguments, each in a directory of its own, and compares what they write and
# their exit status.
compareRun() {
  builtBinary=$1 installedBinary=$2
  shift 2
  mkdir -p "$work/built" "$work/installed"
  runIn "$work/built" "$builtBinary" "$@"
  runIn "$work/installed" "$installedBinary" "$@"
  for part in out err status; do
    cmp -s "$work/built/$part" "$work/installed/$part" ||
      fail "morvex $*: the installed binary's $part differs"
  done
}

# sameAsBuilt BUILT INSTALLED EXAMPLES: the installed binary lists each sample
# database, prints its first record and writes it out exactly as the built
# one does.
sameAsBuilt() {
  for database in MemoDB ToDoDB AddressDB; do
    sample=$3/$database.pdb
    compareRun "$1" "$2" v "$sample"
    uid=$(awk 'NR == 1 { print $2 }' "$work/built/out")
    if [ "$(cat "$work/built/status")" -ne 0 ] || [ -z "$uid" ]; then
      fail "the built morvex cannot list $sample"
      continue
    fi
    compareRun "$1" "$2" p "$sample" "$uid"
    compareRun "$1" "$2" e "$sample" "$uid"
    cmp -s "$work/built/$uid.txt" "$work/installed/$uid.txt" ||
      fail "morvex e $sample $uid: the installed binary's file differs"
  done
}

# buildPackage CMAKE CPACK SOURCE_DIR BUILD_DIR: configures the source with
# the package preset in BUILD_DIR, builds it and makes the Debian package,
# whose path it leaves in $deb. A failure ends the test.
buildPackage() {
  packageBuild=$4
  { "$1" -S "$3" --preset package -B "$packageBuild" &&
    "$1" --build "$packageBuild" --parallel 4 &&
    "$2" --config "$packageBuild/CPackConfig.cmake" -B "$packageBuild/out"
  } >"$work/log" 2>&1 || {
    cat "$work/log"
    fail "the package build in $packageBuild failed"
    finish
  }
  deb=$(echo "$packageBuild"/out/*.deb)
}

# completionHome DIR EXAMPLES MAKER: the databases that the completion tests
# offer and list, with a space, non-ASCII bytes, a : or a = in their names,
# and those they must pass over: a FIFO that no one writes, a database that
# morvex refuses and a file that is no database. In odd/, those that MAKER
# (make_damaged_databases) writes, whose listings hold lines that are not
# records.
completionHome() {
  mkdir -p "$1/sub dir" "$1/odd" "$work/made"
  cp "$2/MemoDB.pdb" "$1/my db.pdb"
  cp "$2/ToDoDB.pdb" "$1/Mémo.PDB"
  cp "$2/AddressDB.pdb" "$1/sub dir/AddressDB.pdb"
  head -c 100 "$2/MemoDB.pdb" >"$1/refused.pdb"
  mkfifo "$1/fifo.pdb"
  echo text >"$1/notes.txt"
  cp "$2/MemoDB.pdb" "$1/odd/a:b.pdb"
  cp "$2/ToDoDB.pdb" "$1/odd/c=d.pdb"
  "$3" "$2/MemoDB.pdb" "$work/made"
  cp "$work/made/notes.pdb" "$work/made/label.pdb" "$1/odd"
}
