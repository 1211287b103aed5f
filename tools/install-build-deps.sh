#!/bin/sh
# Installs the Debian or Ubuntu packages that building morvex and running its
# tests need, only those that are missing, with apt-get as root or through
# sudo (without either, it prints the command for root to run); then checks
# that CMake is new enough for the presets.
#
#   tools/install-build-deps.sh [--package] [--clang] [--windows] [--cross]
#                               [--checks] [--bench]
#
# Alone it installs what the dev, release and asan workflows need: cmake,
# g++, make and GoogleTest. Each option adds a group:
#   --package  the package workflow: dpkg-dev for dpkg-buildflags and the
#              tools that fill in the control file, and file, which CPack's
#              Debian generator runs
#   --clang    the clang and fuzz workflows and the build matrix: clang with
#              its sanitizer and fuzzer runtimes, and llvm, whose
#              llvm-symbolizer puts function names into a sanitizer's report
#   --windows  the windows workflow: Debian's mingw-w64 cross compiler
#              (POSIX threads variant), wine to run the tests, GoogleTest's
#              sources to build for Windows, mandoc for the HTML manual,
#              locales for the Japanese locale that the tests run in, zip
#              and unzip to make the zip and look into it, and tmux, in
#              whose window the console's test reads the screen
#   --cross    the i686, s390x and aarch64 workflows: Debian's cross
#              compilers for them, qemu-user to run the two that this
#              system cannot and GoogleTest's sources to build for each
#   --checks   every check of the suite that skips without it, which CI
#              runs too: the four groups above, groff and mandoc for the
#              manual, lintian for the package, clang-format, and zsh and
#              bash-completion for the completions
#   --bench    what bench/run.sh uses
set -eu

me=${0##*/}
packages='cmake g++ make libgtest-dev'
package_group='dpkg-dev file'
clang_group='clang libclang-rt-dev llvm'
windows_group='g++-mingw-w64-x86-64-posix wine wine64 googletest mandoc locales
  zip unzip tmux'
cross_group='g++-i686-linux-gnu g++-s390x-linux-gnu g++-aarch64-linux-gnu'
cross_group="$cross_group qemu-user googletest"
for option in "$@"; do
  case $option in
    --package) packages="$packages $package_group" ;;
    --clang) packages="$packages $clang_group" ;;
    --windows) packages="$packages $windows_group" ;;
    --cross) packages="$packages $cross_group" ;;
    --checks)
      packages="$packages $package_group $clang_group $windows_group"
      packages="$packages $cross_group"
      packages="$packages groff-base mandoc lintian clang-format"
      packages="$packages zsh bash-completion"
      ;;
    --bench) packages="$packages hyperfine strace valgrind time" ;;
    *)
      echo "usage: $me [--package] [--clang] [--windows] [--cross] [--checks]" \
        "[--bench]" >&2
      exit 2
      ;;
  esac
done

if command -v dpkg-query >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1
then
  missing=
  for package in $packages; do
    case $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) in
      *' ok installed') ;;
      *) missing="$missing $package" ;;
    esac
  done
  if [ -n "$missing" ]; then
    install="apt-get -q install -y --no-install-recommends$missing"
    if [ "$(id -u)" -eq 0 ]; then
      as_root=
    elif command -v sudo >/dev/null 2>&1; then
      as_root=sudo
    else
      echo "$me: not root and no sudo; as root, run:" >&2
      echo "  apt-get update && $install" >&2
      exit 1
    fi
    echo "$me: installing$missing"
    $as_root apt-get -q update
    # apt's own word for a package that no source offers is a bare "Unable
    # to locate package"; on Ubuntu it means the universe component, where
    # GoogleTest and most of the checks' tools are, is not enabled.
    unknown=
    for package in $missing; do
      [ -n "$(apt-cache policy "$package" 2>/dev/null)" ] ||
        unknown="$unknown $package"
    done
    if [ -n "$unknown" ]; then
      echo "$me: apt finds no package$unknown in its sources." >&2
      if grep -qs '^ID=ubuntu' /etc/os-release; then
        cat >&2 <<END
On Ubuntu they are in the universe component: add "universe" to the
Components line of /etc/apt/sources.list.d/ubuntu.sources (or to the
"deb" lines of /etc/apt/sources.list), or run "add-apt-repository
universe" where software-properties-common is installed, then run this
script again.
END
      fi
      exit 1
    fi
    $as_root env DEBIAN_FRONTEND=noninteractive $install
  fi
else
  echo "$me: no apt-get here; install these (Debian's names) otherwise:" >&2
  echo "  $packages" >&2
fi

# CMake older than 3.25 cannot read the presets at all, and says only that
# it does not know their version.
version=$(cmake --version 2>/dev/null |
  sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
major=${version%.*}
minor=${version#*.}
if [ -z "$version" ] || [ "$major" -lt 3 ] ||
   { [ "$major" -eq 3 ] && [ "$minor" -lt 25 ]; }; then
  cat >&2 <<END
$me: the presets need CMake 3.25 or later${version:+, not $version}.
Debian 12 and Ubuntu 24.04 have it; Ubuntu 22.04 has 3.22. Put a newer one
first on PATH, for example from Kitware's APT repository or with
"pip install cmake".
END
  exit 1
fi
