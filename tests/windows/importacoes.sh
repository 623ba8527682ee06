#!/usr/bin/env bash
# A program or DLL of the Windows build imports only the system's own DLLs:
# the C++ runtime, libgcc and winpthread are linked in, so nothing else has to
# be shipped beside it.
# Usage: importacoes.sh <objdump> <file>...
set -euo pipefail
objdump=$1
shift
falhou=0
for f in "$@"; do
  dlls=$("$objdump" -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "$(basename "$f"): $(tr '\n' ' ' <<<"$dlls")"
  if grep -Eiq '^(libstdc\+\+|libgcc|libwinpthread|libssp|libgomp)' <<<"$dlls"; then
    echo "  imports a mingw runtime DLL"
    falhou=1
  fi
done
exit "$falhou"
