#!/bin/sh
# Fails on any warning that groff or mandoc gives for a man page; skips when
# the tool is not installed.
# Usage: lint_man_page.sh groff|mandoc PAGE
set -eu
. "$(dirname "$0")/common.sh"
tool=$1 page=$2

requireTools "$tool"
case $tool in
  groff)
    # The page takes one branch on a device with Japanese glyphs (utf8) and
    # another, with romanised stand-ins, on the others: both are checked.
    for device in ps utf8 ascii; do
      status=0
      groff -man -ww -z -T"$device" "$page" >"$work/log" 2>&1 || status=$?
      [ "$status" -eq 0 ] && [ ! -s "$work/log" ] ||
        fail "groff -T$device (status $status): $(cat "$work/log")"
    done
    ;;
  mandoc)
    status=0
    mandoc -Tlint "$page" >"$work/log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && [ ! -s "$work/log" ] ||
      fail "mandoc -Tlint (status $status): $(cat "$work/log")"
    ;;
  *)
    echo "unknown tool $tool" >&2
    exit 2
    ;;
esac
finish
