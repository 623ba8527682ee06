#!/usr/bin/env bash
# Runs a Windows program under Wine: the test command of a Windows build
# (ctest and test discovery call it through CMAKE_CROSSCOMPILING_EMULATOR).
# The program's output passes through as it comes and its exit status is
# returned.
#
# Now and then Wine refuses to start a program that starts on every other
# try, before any of it runs, with only these lines:
#   Application could not be started, or no application associated with the specified file.
#   ShellExecuteEx failed: Internal error.
# That refusal, and no other failure, is retried once; the retry is said on
# stderr and, when TARVO_WINE_RETENTATIVAS names a file, appended to it.
#
# Usage: wine.sh <program.exe> [arguments...]   (wine from PATH, or $TARVO_WINE)
set -uo pipefail

wine=${TARVO_WINE:-wine}
saida=$(mktemp)
erros=$(mktemp)
trap 'rm -f "$saida" "$erros"' EXIT

executa() {
  : >"$saida"
  : >"$erros"
  exec 5> >(tee "$saida")
  local p_saida=$!
  exec 6> >(tee "$erros" >&2)
  local p_erros=$!
  "$wine" "$@" >&5 2>&6 5>&- 6>&-
  local status=$?
  exec 5>&- 6>&-
  wait "$p_saida" "$p_erros" 2>/dev/null
  return "$status"
}

# True when the whole output is Wine's refusal to start the program.
recusa_do_wine() {
  local linhas
  linhas=$(cat "$saida" "$erros" | tr -d '\r' | sed '/^[[:space:]]*$/d')
  [ "$linhas" = "Application could not be started, or no application associated with the specified file.
ShellExecuteEx failed: Internal error." ]
}

executa "$@"
status=$?
if [ "$status" -ne 0 ] && recusa_do_wine; then
  aviso="wine.sh: Wine refused to start $*; started again"
  echo "$aviso" >&2
  if [ -n "${TARVO_WINE_RETENTATIVAS:-}" ]; then echo "$aviso" >>"$TARVO_WINE_RETENTATIVAS"; fi
  executa "$@"
  status=$?
fi
exit "$status"
