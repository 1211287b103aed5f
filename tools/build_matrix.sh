#!/bin/sh
# Configures, builds and runs the whole suite in every build type, with g++
# and with clang, under the flags that dpkg-buildflags gives Debian's
# packages and with warnings as errors; prints one line per configuration.
# Each build has a directory of its own under DIR (build-matrix/ in the
# source by default), which keeps its configure, build and test logs.
# Usage: tools/build_matrix.sh [--no-werror] [DIR]
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
werror=ON
if [ "${1:-}" = --no-werror ]; then
  werror=OFF
  shift
fi
root=${1:-$source/build-matrix}
jobs=${JOBS:-8}

command -v dpkg-buildflags >/dev/null 2>&1 || {
  echo "build_matrix.sh: dpkg-buildflags (from dpkg-dev) is not installed" >&2
  exit 2
}
# Asked in the source directory, which its -ffile-prefix-map names. CMake
# reads CXXFLAGS and LDFLAGS but not CPPFLAGS, which debhelper hands to the
# compiler with the others.
eval "$(cd "$source" && dpkg-buildflags --export=sh)"
CXXFLAGS="$CPPFLAGS $CXXFLAGS"
export CXXFLAGS

# The tests that passed out of all in a ctest log, as "60/62 passed", and
# those skipped.
testCounts() {
  awk '/% tests passed, [0-9]+ tests failed out of [0-9]+$/ {
         printf "%d/%d passed", $NF - $4, $NF }' "$1"
  skipped=$(grep -c '\*\*\*Skipped' "$1" || true)
  [ "$skipped" -eq 0 ] || printf ', %d skipped' "$skipped"
}

printf '%-15s %-8s %-10s %-24s %s\n' "build type" compiler configure build test
status=0
for type in Debug Release RelWithDebInfo MinSizeRel None; do
  for compiler in g++ clang++; do
    dir=$root/$type-$compiler
    configure=skipped build=- tests=-
    if command -v "$compiler" >/dev/null 2>&1; then
      rm -rf "$dir"
      mkdir -p "$dir"
      configure=FAILED
      if cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE="$type" \
          -DCMAKE_CXX_COMPILER="$compiler" \
          -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" \
          >"$dir/configure.log" 2>&1; then
        configure=ok
        build=FAILED
        cmake --build "$dir" --parallel "$jobs" >"$dir/build.log" 2>&1 &&
          build=ok
        warnings=$(grep -c 'warning:' "$dir/build.log" || true)
        [ "$warnings" -eq 0 ] || build="$build, $warnings warning(s)"
      fi
      case $build in
        ok*)
          tests=FAILED
          ctest --test-dir "$dir" --parallel "$jobs" --output-on-failure \
            >"$dir/test.log" 2>&1 && tests=ok
          tests="$tests $(testCounts "$dir/test.log")"
          ;;
      esac
    fi
    printf '%-15s %-8s %-10s %-24s %s\n' \
      "$type" "$compiler" "$configure" "$build" "$tests"
    case "$configure $build $tests" in
      *FAILED*) status=1 ;;
    esac
  done
done
exit "$status"
