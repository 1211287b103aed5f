#!/bin/sh
# morvex.exe is linked statically: the DLLs it imports are Windows' own,
# which every Windows has, and nothing of the compiler's runtime.
#
#   imports.sh OBJDUMP MORVEX_EXE
set -eu
imports=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || {
  echo "no imports found in $2" >&2
  exit 1
}
status=0
for dll in $imports; do
  case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | ntdll.dll) ;;
    *)
      echo "$2 imports $dll, which is not Windows' own" >&2
      status=1
      ;;
  esac
done
echo "$2 imports:" $imports
exit $status
