#!/bin/sh
# Stands in for a check that means nothing in this build: says why, and
# skips with status 77 instead of running the check's command.
#
#   skip.sh REASON [COMMAND...]
echo "skipped: $1"
exit 77
