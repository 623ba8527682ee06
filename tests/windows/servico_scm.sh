#!/usr/bin/env bash
# The tarvosat executable as a real Windows service under Wine's service
# control manager: "tarvosat install" registers "TarvoSat" (display name
# "TarvoSat"), the manager starts it, it writes its start-up lines to the log
# beside the executable (Windows-1252 bytes), stops within seconds on a stop
# request, and "tarvosat uninstall" removes it. In between, two more starts
# on an SQLite store database: without a device library in the INI file the
# service takes SAT.dll from the system directory and the XML folder below
# C:\TarvoNFC; with the emulator's SAT.dll it answers the first status query.
# The installation also sets the description, the recovery actions and the
# delayed start (checked with "sc qc" and "sc qfailure" where Wine answers
# them, otherwise through the registry and the install's own report) and
# registers the Event Log source "TarvoSat", which uninstall removes.
#
# Usage: servico_scm.sh <tarvosat.exe> [wine] [SAT.dll of the same bitness]
# Expects a running persistent wine server for $WINEPREFIX (scripts/test-windows
# starts one). Exits 77 (skipped) while the executable has no install command.
set -uo pipefail

exe=$1
wine=${2:-wine}
emulador=${3:-}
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

instalacao=$(w "$prog/tarvosat.exe" install) || falha "tarvosat install returned $?"
echo "$instalacao" | iconv -f UTF-8 -t UTF-8 -c
espera_estado STOPPED 10 || falha "after install the service is $(estado), not STOPPED"
reg_valor() {  # key, value: the data as "reg query" prints it
  w reg query "$1" /v "$2" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
chave="HKLM\\System\\CurrentControlSet\\Services\\$servico"
nome=$(reg_valor "$chave" DisplayName)
[ "$nome" = "$servico" ] || falha "display name is '$nome'"
[[ "$(reg_valor "$chave" Description)" == "Emite os cupons fiscais eletr"* ]] ||
  falha "no description: '$(reg_valor "$chave" Description)'"
[ "$(reg_valor "$chave" Start)" = 0x2 ] || falha "not an automatic start"
# Settings this Wine refuses are reported by install, each on its own line;
# a real Windows takes them all.
avisos=$(grep '^Aviso: ' <<<"$instalacao" || true)
while IFS= read -r aviso; do
  [ -z "$aviso" ] && continue
  case "$aviso" in
    *"(124)") echo "not supported here: $aviso" ;;  # ERROR_INVALID_LEVEL
    *) falha "install could not apply a setting: $aviso" ;;
  esac
done <<<"$avisos"
grep -q 'recuperação:\|ações de recuperação' <<<"$avisos" && falha "recovery actions refused"
qc=$(w sc qc "$servico")
if grep -q START_TYPE <<<"$qc"; then
  grep -q AUTO_START <<<"$qc" || falha "sc qc: $qc"
  echo "sc qc: $(grep START_TYPE <<<"$qc")"
else
  echo "sc qc: not answered by this Wine"
fi
qf=$(w sc qfailure "$servico")
if grep -q RESET_PERIOD <<<"$qf"; then
  [ "$(grep -c 'RESTART -- Delay = 60000' <<<"$qf")" -eq 3 ] || falha "sc qfailure: $qf"
  echo "sc qfailure: three restarts after 60000 ms"
else
  echo "sc qfailure: not answered by this Wine"
fi
fonte="HKLM\\System\\CurrentControlSet\\Services\\EventLog\\Application\\$servico"
[[ "$(reg_valor "$fonte" EventMessageFile)" == *'\tarvosat.exe' ]] ||
  falha "Event Log source not registered: '$(reg_valor "$fonte" EventMessageFile)'"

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

# --- Start-up on an SQLite store database ---------------------------------
# The database file is given by its Linux path: under Wine the SQLite ODBC
# driver is a Linux library and opens Linux paths.
texto() {  # the log as UTF-8 text, without dates and CRs
  linhas | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' | sed 's/^[0-9/]* [0-9:]* - //'
}
espera_linha() {  # regular expression, seconds
  local limite=$(( $(date +%s) + $2 ))
  until texto | grep -qE -- "$1"; do
    [ "$(date +%s)" -le "$limite" ] || { texto; falha "no log line matching '$1' in $2 s"; }
    sleep 0.3
  done
}
literal() { sed 's/[][\.*^$|+?(){}]/\\&/g' <<<"$1"; }
partida() {  # INI text: start, wait for the first status query, stop
  w sc stop "$servico" >/dev/null
  espera_estado STOPPED "$prazo_parada" || falha "the service did not stop"
  rm -rf "$prog/LOG"
  printf '%s' "$1" | sed 's/$/\r/' > "$prog/TarvoSat.ini"
  w sc start "$servico" >/dev/null
  espera_estado RUNNING "$prazo_inicio" || falha "the service did not restart"
  espera_linha '^Verificando Status\.\.\.$' "$prazo_inicio"
  sleep 1
}

if command -v sqlite3 >/dev/null; then
  sqlite3 "$trabalho/loja.db" < "$(dirname "$0")/../../schema/sqlite.sql"
  sqlite3 "$trabalho/loja.db" "insert into nfe_sat_cfg (Numero_Caixa, codigo_ativacao, assinatura_ac)
                               values (1, '12345678', 'SGR');
                               insert into loja (cod_loja, cnpj, uf, ie, cod_uf)
                               values (1, '11222333000181', 'SP', '111111111111', '35');"
  base=$'[DATABASE]\nMotor=SQLITE\nArquivo='"$trabalho/loja.db"$'\n[TEMPOS]\nInicio=200\n'

  # No device library named: SAT.dll of the system directory, which does not
  # exist here, and the XML folder below the fixed root.
  sistema=$(w cmd /c 'echo %SystemRoot%\system32')
  partida "$base"
  espera_linha "^PastaXml: $(literal 'C:\TarvoNFC\#NFC_XML')\$" 1
  espera_linha "^DLL:$(literal "$sistema\SAT.dll")\$" 1
  espera_linha "^Arquivo não encontrado: $(literal "$sistema\SAT.dll")\$" 1
  echo "without NomeDll: DLL:$sistema\SAT.dll, not found, logged"

  # The emulator as the device library: the first status query is answered.
  if [ -n "$emulador" ]; then
    cp "$emulador" "$prog/SAT.dll"
    dll=$(w winepath -w "$prog/SAT.dll")
    raiz=$(w winepath -w "$trabalho/raiz")
    mkdir -p "$trabalho/raiz"
    partida "$base"$'[SAT]\nNomeDll='"$dll"$'\n[PASTAS]\nRaiz='"$raiz"$'\n'
    espera_linha "^DLL:$(literal "$dll")\$" 1
    espera_linha "^PastaXml: $(literal "$raiz\#NFC_XML")\$" 1
    espera_linha '^[0-9]+\|10000\|' 10
    echo "with the emulator: $(texto | grep -E '^[0-9]+\|10000\|' | head -n 1)"
  fi
  w sc stop "$servico" >/dev/null
  espera_estado STOPPED "$prazo_parada" || falha "the service did not stop"
else
  echo "sqlite3 missing: start-up on a database not checked"
fi

w "$prog/tarvosat.exe" uninstall || falha "tarvosat uninstall returned $?"
[ "$(estado)" = NONE ] || falha "after uninstall the service still exists ($(estado))"
w reg query "$fonte" >/dev/null && falha "after uninstall the Event Log source is still registered"
echo "service installed, started, stopped and removed"
