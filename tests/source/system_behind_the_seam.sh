#!/bin/sh
# The system is asked in one place: only base/platform_*.cpp include the
# headers of POSIX or of Windows. Everywhere else the program includes the
# C++ library's headers, whose names have no ".h", its own, and the
# sanitizer's interface, which the fences need.
#
#   system_behind_the_seam.sh SOURCE_DIR
set -eu
cd "$1"

status=0
for file in base/* pdb/* commands/* cli/*; do
  case $file in
    base/platform_*.cpp) continue ;;
  esac
  for included in $(sed -n 's/^#include <\(.*\.h\)>$/\1/p' "$file"); do
    case $included in
      sanitizer/asan_interface.h) ;;
      *)
        echo "$file includes the system header <$included>" >&2
        status=1
        ;;
    esac
  done
done
exit $status
