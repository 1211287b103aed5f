#!/bin/sh
# The emulator of the Windows build: runs a Windows program under wine, in a
# prefix of the build's own, which the first run makes, as on a Japanese
# system, or with --western as on a Western one. Console programs need no
# display, and wine's own messages are left out.
#
#   run-under-wine.sh [--western] PREFIX PROGRAM [ARGUMENT...]
#
# Wine takes the ANSI code page (Shift_JIS) from the locale, which must also
# be one that the C library has, for wine to give the files their names in
# UTF-8; it is made beside the prefix from Debian's definitions (the locales
# package). Without them the programs run in the machine's locale.
# --western runs them in C.UTF-8, whose ANSI code page is 1252; give it a
# prefix of its own.
set -eu
western=false
if [ "$1" = --western ]; then
  western=true
  shift
fi
prefix=$1
shift
WINEPREFIX=$prefix
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
locales=$prefix.locale
if [ ! -f "$prefix/.made" ]; then
  mkdir -p "$prefix" "$locales"
  # Tests start in parallel; one of them makes the prefix, the others wait.
  (
    flock 9
    if [ ! -f "$prefix/.made" ]; then
      if ! $western; then
        localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1 ||
          rm -rf "$locales/ja_JP.UTF-8"
      fi
      wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.made"
    fi
  ) 9>"$prefix.lock"
fi
if $western; then
  LC_ALL=C.UTF-8
  export LC_ALL
elif [ -d "$locales/ja_JP.UTF-8" ]; then
  LC_ALL=ja_JP.UTF-8
  LOCPATH=$locales
  export LC_ALL LOCPATH
fi
# One server for the whole suite, and its helper processes started by a
# program of no output: a test's own program would otherwise start them,
# and its output pipe would stay open for as long as they live. The server
# stays until 10 seconds after the last program has ended.
wineserver -p10 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
exec wine "$@"
