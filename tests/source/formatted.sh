#!/bin/sh
# Every C and C++ file of the tree is formatted as .clang-format says, by
# the clang-format the tree was formatted with: another major version lays
# out some constructs differently, so it skips rather than disagree.
#
#   formatted.sh SOURCE_DIR
set -eu
cd "$1"
FormattedWith=14

if ! command -v clang-format >/dev/null 2>&1; then
  echo "skipped: clang-format is not installed"
  exit 77
fi
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != "$FormattedWith" ]; then
  echo "skipped: clang-format $version, not $FormattedWith"
  exit 77
fi
find base pdb commands cli tests examples bench fuzz \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -type f |
  sort | xargs clang-format --dry-run --Werror
