#!/usr/bin/env bash
# The Windows service under Wine's service control manager against store
# databases that are missing or never answer:
#  1. an SQLite file that does not exist (INI values in quotes): logged and
#     retried, never created; "tarvosat banco criar" makes it and the service
#     connects;
#  2. a "Privider" that names no installed driver: one line, and the "SQL
#     Server" driver is used;
#  3. through FreeTDS (where Wine's ODBC reaches it), an SQL Server port that
#     accepts and never answers: the attempt ends by the login timeout, and
#     "sc stop" during an attempt stops the service within seconds.
#
# Usage: conexao_scm.sh <tarvosat.exe> [wine]
# Expects a running persistent wine server for $WINEPREFIX (scripts/test-windows
# starts one). Exits 77 (skipped) without sqlite3 or python3.
set -uo pipefail

exe=$1
wine=${2:-wine}
export WINEDEBUG=${WINEDEBUG:--all}
servico=TarvoSat

falha() { echo "FALHOU: $*"; exit 1; }
command -v sqlite3 >/dev/null && command -v python3 >/dev/null || {
  echo "sqlite3 or python3 missing: skipped"
  exit 77
}

w() { "$wine" "$@" </dev/null 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

estado() {
  local s
  s=$(w sc query "$servico" | sed -n 's/^ *STATE *: *[0-9]* *\([A-Z_]*\).*/\1/p')
  echo "${s:-NONE}"
}
espera_estado() {  # state, seconds
  local limite=$(( $(date +%s) + $2 ))
  while [ "$(date +%s)" -le "$limite" ]; do
    [ "$(estado)" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
remove_sobra() {
  if [ "$(estado)" != NONE ]; then
    w sc stop "$servico" >/dev/null
    espera_estado STOPPED 20 || true
    w sc delete "$servico" >/dev/null
  fi
}

trabalho=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-conexao.XXXXXX")
mudo=
trap '[ -n "$mudo" ] && kill "$mudo" 2>/dev/null; remove_sobra; rm -rf "$trabalho"' EXIT
prog=$trabalho/TarvoSat
mkdir -p "$prog"
cp "$exe" "$prog/tarvosat.exe"

texto() {  # the log as UTF-8 text, without dates and CRs
  find "$prog/LOG" -name 'TarvoSat*.log' -exec cat {} + 2>/dev/null |
    iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' | sed 's/^[0-9/]* [0-9:]* - //'
}
conta() { texto | grep -cxF -- "$1" || true; }
espera_linha() {  # text, seconds
  local limite=$(( $(date +%s) + $2 ))
  until texto | grep -qxF -- "$1"; do
    [ "$(date +%s)" -le "$limite" ] || { texto; falha "no log line '$1' in $2 s"; }
    sleep 0.2
  done
}
agora_ms() { echo $(( $(date +%s%N) / 1000000 )); }
inicia() {  # INI text (LF lines)
  rm -rf "$prog/LOG"
  printf '%s' "$1" | sed 's/$/\r/' > "$prog/TarvoSat.ini"
  w sc start "$servico" >/dev/null
  espera_estado RUNNING 20 || falha "the service did not start (state $(estado))"
}
para() {  # seconds allowed; sets parada_ms
  local inicio
  inicio=$(agora_ms)
  w sc stop "$servico" >/dev/null
  espera_estado STOPPED "$1" || falha "the service did not stop within $1 s"
  parada_ms=$(( $(agora_ms) - inicio ))
}

remove_sobra
w "$prog/tarvosat.exe" install || falha "tarvosat install returned $?"

# --- 1. SQLite file missing, values in quotes ----------------------------------
# The Linux SQLite driver behind Wine's ODBC reads the Linux path.
banco=$trabalho/loja.db
inicia "[DATABASE]
Motor='SQLITE'
Arquivo=\"$banco\"
[TEMPOS]
Inicio=200
"
erro_arquivo="Banco de dados inexistente ou inacessível: $banco"
espera_linha "$erro_arquivo" 20
sleep 1.5
[ "$(conta "$erro_arquivo")" -ge 3 ] || falha "the missing file was not retried every 200 ms"
[ -e "$banco" ] && falha "the connection created the file"
echo "missing file: $(conta "$erro_arquivo") attempts logged, no file created"
saida=$(w "$prog/tarvosat.exe" banco criar)
[ "$saida" = "Banco de dados criado: $banco" ] || falha "banco criar said: $saida"
espera_linha "Verificando estrutura..." 10
espera_linha "Verificando Status..." 10
para 10
echo "banco criar: $saida; the service connected; stopped in $parada_ms ms"

# --- 2. Unknown provider -----------------------------------------------------------
inicia $'[DATABASE]\nPrivider=Microsoft.ACE.OLEDB.12.0\nDataSource=127.0.0.1,1\n[TEMPOS]\nInicio=200\n'
aviso='Driver ODBC desconhecido em [DATABASE] Privider: "Microsoft.ACE.OLEDB.12.0" (usando SQL Server)'
espera_linha "$aviso" 20
until [ "$(conta "Conectando com o banco de dados...")" -ge 2 ]; do sleep 0.2; done
para 10
echo "unknown provider: \"$aviso\"; stopped in $parada_ms ms"

# --- 3. SQL Server that never answers, through FreeTDS --------------------------
if ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1; then
  echo "FreeTDS not registered: silent server not checked"
else
  python3 -c '
import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
print(s.getsockname()[1], flush=True)
s.settimeout(0.5)
aceitas = []
fim = time.time() + 120
while time.time() < fim:
    try:
        aceitas.append(s.accept()[0])
    except socket.timeout:
        pass
' > "$trabalho/porta" &
  mudo=$!
  until [ -s "$trabalho/porta" ]; do sleep 0.05; done
  inicia "[DATABASE]
Privider=FreeTDS
DataSource=127.0.0.1,$(cat "$trabalho/porta")
[TEMPOS]
Inicio=200
"
  espera_linha "Conectando com o banco de dados..." 20
  if texto | grep -q 'Driver ODBC desconhecido'; then
    echo "FreeTDS not reachable through this build's ODBC: silent server not checked"
  else
    inicio=$(agora_ms)
    until [ "$(conta "Carregando configuração...")" -ge 2 ]; do
      [ $(( $(agora_ms) - inicio )) -lt 25000 ] || { texto; falha "the attempt did not end in 25 s"; }
      sleep 0.1
    done
    tentativa=$(( $(agora_ms) - inicio ))
    erro=$(texto | sed -n '/^Conectando com o banco de dados...$/{n;p;q}')
    [ "$tentativa" -ge 14000 ] && [ "$tentativa" -le 17500 ] ||
      falha "the attempt took $tentativa ms, not the 15 s login timeout ($erro)"
    echo "silent server: attempt ended after $tentativa ms: $erro"
    until [ "$(conta "Conectando com o banco de dados...")" -ge 2 ]; do sleep 0.1; done
    sleep 2
    para 5
    echo "silent server: stopped $parada_ms ms after sc stop during an attempt"
    espera_linha "Conexão com o banco de dados interrompida: o serviço está parando" 1
  fi
  kill "$mudo" 2>/dev/null
  mudo=
  [ "$(estado)" = STOPPED ] || para 10
fi

w "$prog/tarvosat.exe" uninstall || falha "tarvosat uninstall returned $?"
echo "ok"
