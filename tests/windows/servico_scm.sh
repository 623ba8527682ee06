#!/usr/bin/env bash
# The tarvosat executable as a real Windows service under Wine's service
# control manager: "tarvosat install" registers "TarvoSat" (display name
# "TarvoSat"), the manager starts it, it writes its start-up lines to the log
# beside the executable (Windows-1252 bytes), stops within seconds on a stop
# request, and "tarvosat uninstall" removes it.
#
# Usage: servico_scm.sh <tarvosat.exe> [wine]
# Expects a running persistent wine server for $WINEPREFIX (scripts/test-windows
# starts one). Exits 77 (skipped) while the executable has no install command.
set -uo pipefail

exe=$1
wine=${2:-wine}
export WINEDEBUG=${WINEDEBUG:--all}
servico=TarvoSat
prazo_inicio=20   # seconds for RUNNING and for the start-up log lines
prazo_parada=10   # seconds from the stop request to STOPPED

falha() { echo "FALHOU: $*"; exit 1; }

w() { "$wine" "$@" </dev/null 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

estado() {  # the STATE word of "sc query", or NONE when the service does not exist
  local s
  s=$(w sc query "$servico" | sed -n 's/^ *STATE *: *[0-9]* *\([A-Z_]*\).*/\1/p')
  echo "${s:-NONE}"
}

espera_estado() {  # state, seconds
  local limite=$(( $(date +%s) + $2 ))
  while [ "$(date +%s)" -le "$limite" ]; do
    [ "$(estado)" = "$1" ] && return 0
    sleep 0.5
  done
  return 1
}

remove_sobra() {
  if [ "$(estado)" != NONE ]; then
    w sc stop "$servico" >/dev/null
    espera_estado STOPPED 10 || true
    w sc delete "$servico" >/dev/null
  fi
}

trabalho=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-scm.XXXXXX")
trap 'remove_sobra; rm -rf "$trabalho"' EXIT
prog=$trabalho/TarvoSat
mkdir -p "$prog"
cp "$exe" "$prog/tarvosat.exe"

if ! w "$prog/tarvosat.exe" install --help >/dev/null; then
  echo "tarvosat has no install command yet: skipped"
  exit 77
fi

# A service left behind by an interrupted earlier run.
remove_sobra

w "$prog/tarvosat.exe" install || falha "tarvosat install returned $?"
espera_estado STOPPED 10 || falha "after install the service is $(estado), not STOPPED"
nome=$(w reg query "HKLM\\System\\CurrentControlSet\\Services\\$servico" /v DisplayName |
       sed -n 's/^ *DisplayName *REG_SZ *//p')
[ "$nome" = "$servico" ] || falha "display name is '$nome'"

w sc start "$servico" >/dev/null
espera_estado RUNNING "$prazo_inicio" || falha "the service did not reach RUNNING (state $(estado))"

# The start request logs at once: "Iniciando Servico!" then "Versão: 300".
linhas() { find "$prog/LOG" -name 'TarvoSat*.log' -exec cat {} + 2>/dev/null; }
limite=$(( $(date +%s) + prazo_inicio ))
until linhas | grep -q $'Vers\xe3o: 300\r$'; do
  [ "$(date +%s)" -le "$limite" ] || { linhas; falha "no start-up lines in $prog/LOG"; }
  sleep 0.5
done
linhas | grep -q -- $' - Iniciando Servico!\r$' || falha "no 'Iniciando Servico!' line"
linhas | grep -q $'^[0-3][0-9]/[01][0-9]/[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] - Vers\xe3o: 300\r$' ||
  falha "the version line is not 'dd/mm/yy hh:nn:ss - Versão: 300' in Windows-1252 with CR LF"
echo "start-up lines:"
linhas | iconv -f WINDOWS-1252 -t UTF-8

inicio_parada=$(date +%s%N)
w sc stop "$servico" >/dev/null
espera_estado STOPPED "$prazo_parada" || falha "the service did not stop within $prazo_parada s"
echo "stopped in $(( ($(date +%s%N) - inicio_parada) / 1000000 )) ms"

w "$prog/tarvosat.exe" uninstall || falha "tarvosat uninstall returned $?"
[ "$(estado)" = NONE ] || falha "after uninstall the service still exists ($(estado))"
echo "service installed, started, stopped and removed"
