#!/usr/bin/env bash
# Tries the repository's last commit as a newcomer would on a fresh Debian
# or Ubuntu: makes a minimal system of SUITE in a chroot, clones the commit
# into it, runs the README's two commands as the README writes them, then
# builds and installs the package with the one set-up command the README
# names for it and runs the clang, release, asan, windows, i686, s390x and
# aarch64 workflows, the whole suite with every check (lintian on the
# package included) and a short fuzz run. It ends with one line: the verdict and how long each step
# took.
#
#   tools/fresh-machine.sh [--keep] SUITE [DIR]
#
# SUITE is a Debian suite (bookworm, trixie, ...) or an Ubuntu LTS (jammy,
# noble). Run as root, with debootstrap installed; the chroot is made in
# DIR, which must be empty or new (by default a new directory in /var/tmp),
# from the mirror that apt uses here, and removed at the end unless --keep
# is given; for Ubuntu, from the Ubuntu archive beside that mirror or the
# one that UBUNTU_MIRROR names. The whole log goes to DIR.log. Changes not
# committed are not tried. CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL pass into the chroot when set.
set -euo pipefail
# Read whole before it runs, so that a checkout during the run cannot
# change what the rest of it does.
{

me=${0##*/}
keep=false
if [[ ${1-} == --keep ]]; then
  keep=true
  shift
fi
if (($# < 1 || $# > 2)); then
  echo "usage: $me [--keep] SUITE [DIR]" >&2
  exit 2
fi
suite=$1
root=${2:-$(mktemp -d "/var/tmp/fresh-$suite.XXXXXX")}
repo=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
if (($(id -u) != 0)) || ! command -v debootstrap >/dev/null; then
  echo "$me: needs root and debootstrap" >&2
  exit 2
fi
# The tree is removed at the end, so it must be one that this run makes.
if [[ -n $(ls -A "$root" 2>/dev/null) ]]; then
  echo "$me: $root is not empty" >&2
  exit 2
fi
mkdir -p "$root"
# As a system's root is: under mktemp's 0700, apt's sandbox user cannot
# reach its downloads, and man-db's cannot build its index.
chmod 0755 "$root"
root=$(cd "$root" && pwd)
log=$root.log
: >"$log"

# The first Debian archive and security archive that apt reads here, in
# either format of its sources; Debian's own hosts otherwise.
sources() {
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
    sed -n 's/^URIs: *//p; s/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p'
}
mirror=$(sources | grep -m1 '/debian/*$') || mirror=http://deb.debian.org/debian
security=$(sources | grep -m1 '/debian-security/*$') ||
  security=http://deb.debian.org/debian-security
ubuntu=false
bootstrap=(debootstrap --variant=minbase)
script=()
case $suite in
  jammy | noble)
    # Many mirrors of Debian keep Ubuntu's archive beside it, security
    # updates included; UBUNTU_MIRROR names another. wget comes with
    # debootstrap.
    mirror=${mirror%/}
    mirror=${UBUNTU_MIRROR:-${mirror%/debian}/ubuntu}
    wget -q --spider "$mirror/dists/$suite/Release" || {
      echo "$me: no $suite at $mirror; set UBUNTU_MIRROR to an Ubuntu mirror" >&2
      exit 2
    }
    security=$mirror
    ubuntu=true
    # Debian has no keyring of Ubuntu's archive, so debootstrap cannot check
    # what it fetches: it is told to go on without, rather than warn. From
    # then on apt in the chroot checks every download against the keyring
    # of the ubuntu-keyring package, which the first fetch brought in; a run
    # tries the build, it vouches for no system. A debootstrap older than
    # the release makes it with the script that all Ubuntu releases share.
    bootstrap+=(--no-check-gpg)
    [[ -e /usr/share/debootstrap/scripts/$suite ]] ||
      script=(/usr/share/debootstrap/scripts/gutsy)
    ;;
esac

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  if $keep; then
    return
  fi
  # Never remove a tree while anything is still mounted in it.
  if findmnt -rno TARGET | grep -q "^$root/"; then
    echo "$me: $root still has mounts; not removed" >&2
  else
    rm -rf "$root"
  fi
}
trap cleanup EXIT

timings=()
# step NAME COMMAND...: runs COMMAND with its output in the log, notes how
# long it took and, when it fails, gives the verdict and stops.
step() {
  local name=$1 started=$SECONDS status=0
  shift
  echo "== $name: $*" >>"$log"
  echo "$me: $suite: $name" >&2
  "$@" >>"$log" 2>&1 </dev/null || status=$?
  timings+=("$name $((SECONDS - started)) s")
  if ((status != 0)); then
    tail -n 30 "$log" >&2
    echo "fresh-machine $suite: FAILED at $name (status $status)" \
      "after $((SECONDS - begun)) s; log: $log"
    exit 1
  fi
}

# in_chroot SCRIPT: runs SCRIPT with bash in the clone, in the environment
# of a fresh root login.
in_chroot() {
  local -a env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    TERM=dumb)
  local name
  for name in CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL; do
    [[ -z ${!name-} ]] || env+=("$name=${!name}")
  done
  chroot "$root" /usr/bin/env -i "${env[@]}" /bin/bash -euo pipefail -c \
    "cd /root/morvex 2>/dev/null || cd /root; $1"
}

mount_all() {
  local kind target options
  while read -r kind target options; do
    mount -t "$kind" -o "$options" "$kind" "$root$target"
    mounted+=("$root$target")
  done <<'END'
proc /proc nosuid,nodev,noexec
sysfs /sys ro,nosuid,nodev,noexec
devpts /dev/pts newinstance,ptmxmode=0666
tmpfs /dev/shm nosuid,nodev
END
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  cat >"$root/etc/apt/sources.list" <<END
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
END
}

# The README's two commands, as the commit's README writes them in its
# first block of shell commands that holds the set-up script.
readme_command() {
  awk -v n="$1" '/^```sh$/ { block = 1; next }
    /^```/ { block = 0; next }
    block && /^tools\/install-build-deps.sh / { found = 1 }
    block && found && ++line == n { print; exit }' <<<"$readme"
}
readme=$(git -C "$repo" show HEAD:README.md)
first=$(readme_command 1)
second=$(readme_command 2)
[[ -n $first && -n $second ]] || {
  echo "$me: no two commands in README.md" >&2
  exit 2
}

begun=$SECONDS
commit=$(git -C "$repo" rev-parse --short HEAD)
echo "$me: $suite from $mirror, commit $commit, in $root; log: $log" >&2
step debootstrap "${bootstrap[@]}" "$suite" "$root" "$mirror" "${script[@]}"
step mount mount_all
# A bare copy of the commit, for the clone the README begins with.
publish() {
  git init -q --bare --initial-branch=main "$root/srv/morvex.git" &&
    git -C "$repo" push -q "$root/srv/morvex.git" HEAD:refs/heads/main
}
step publish publish
step clone in_chroot 'apt-get -q update && apt-get -q install -y git &&
  git clone -q /srv/morvex.git /root/morvex'
# Ubuntu's GoogleTest and most of the checks' tools are in universe, which
# Ubuntu's installer enables and debootstrap does not: first the set-up
# script must say so, then universe is enabled as it tells.
if $ubuntu; then
  step universe in_chroot '! tools/install-build-deps.sh 2>/tmp/said &&
    cat /tmp/said && grep -q "universe" /tmp/said &&
    sed -i "s/ main\$/ main universe/" /etc/apt/sources.list &&
    apt-get -q update'
fi
step readme-1 in_chroot "$first"
step readme-2 in_chroot "$second"
step package in_chroot 'tools/install-build-deps.sh --package &&
  cmake --workflow --preset package &&
  apt-get -q install -y ./build-package/morvex_*.deb &&
  morvex v /usr/share/doc/morvex/examples/ToDoDB.pdb'
step clang in_chroot 'tools/install-build-deps.sh --clang &&
  cmake --workflow --preset clang'
step release in_chroot 'cmake --workflow --preset release'
step asan in_chroot 'cmake --workflow --preset asan'
step windows in_chroot 'tools/install-build-deps.sh --windows &&
  cmake --workflow --preset windows'
step cross in_chroot 'tools/install-build-deps.sh --cross &&
  cmake --workflow --preset i686 && cmake --workflow --preset s390x &&
  cmake --workflow --preset aarch64'
# Every check that skips without its tools: lintian's among them, on a
# package built from this source.
# The format check alone may skip: it wants clang-format 14.
step checks in_chroot 'tools/install-build-deps.sh --checks &&
  cmake --workflow --preset dev 2>&1 | tee /tmp/dev.log &&
  ! grep "(Skipped)" /tmp/dev.log | grep -v Source.IsFormattedAsClangFormatSays &&
  lintian -I --pedantic ./build-package/morvex_*.deb | tee /tmp/tags &&
  [ ! -s /tmp/tags ]'
step fuzz in_chroot 'cmake --workflow --preset fuzz &&
  fuzz/run.sh 20 2 2>&1 | tee /tmp/fuzz.log &&
  ! grep -q "invalid path to external symbolizer" /tmp/fuzz.log'

versions=$(in_chroot 'g++ --version | sed -n "1s/.* //p";
  clang++ --version | sed -n "1s/.*version \([^ ]*\).*/\1/p";
  cmake --version | sed -n "1s/.* //p"' | paste -sd' ' || true)
read -r gxx clangxx cmake_version <<<"$versions"
summary=$(printf '%s, ' "${timings[@]}")
echo "fresh-machine $suite: PASSED (commit $commit; g++ $gxx, clang $clangxx," \
  "CMake $cmake_version) in $((SECONDS - begun)) s: ${summary%, }"
exit
}
