#!/usr/bin/env bash
# The real "tarvosat run --home DIR" against store databases that are not
# there or do not answer:
#  1. an SQLite file that does not exist (INI values in quotes): logged and
#     retried every start-up period, never created; "tarvosat banco criar"
#     makes it and the next attempt connects;
#  2. an SQL Server port that accepts and never answers: each attempt ends by
#     the login timeout (15 s), and a stop request during an attempt ends the
#     service within seconds;
#  3. a "Privider" that names no installed driver: one line, and the
#     platform's SQL Server driver is used.
# The device is the SAT emulator library.
# Usage: conexao_e2e.sh <tarvosat> <emulator library>
set -euo pipefail

tarvosat=$1
emulador=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvosat_conexao.XXXXXX")
pid=
mudo=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; [ -n "$mudo" ] && kill "$mudo" 2>/dev/null; rm -rf "$dir"' EXIT

falha() { echo "FALHA: $*" >&2; exit 1; }

# The log's lines as UTF-8 without their date-time prefix.
linhas() { cat "$1"/LOG/*/TarvoSat*.log 2>/dev/null | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' | cut -c21-; }
conta() { linhas "$1" | grep -cxF -- "$2" || true; }

espera_linha() {  # home, text, seconds
  local limite=$((SECONDS + $3))
  until linhas "$1" | grep -qxF -- "$2"; do
    [ $SECONDS -lt $limite ] || { linhas "$1" >&2; falha "a linha \"$2\" não apareceu em $3 s"; }
    sleep 0.05
  done
}

agora_ms() { echo $(( $(date +%s%N) / 1000000 )); }

parada_ms=
para() {  # seconds allowed; sets parada_ms to the time taken
  local inicio
  inicio=$(agora_ms)
  kill -TERM "$pid"
  while kill -0 "$pid" 2>/dev/null; do
    [ $(( $(agora_ms) - inicio )) -lt $(( $1 * 1000 )) ] || falha "não parou em $1 s após SIGTERM"
    sleep 0.02
  done
  wait "$pid" || falha "saiu com status $? após SIGTERM"
  pid=
  parada_ms=$(( $(agora_ms) - inicio ))
}

# --- 1. SQLite store file missing ---------------------------------------------
loja="$dir/loja"
mkdir -p "$loja"
printf "[DATABASE]\r\nMotor='SQLITE'\r\nArquivo='loja.db'\r\n[SAT]\r\nNomeDll=\"%s\"\r\n[TEMPOS]\r\nInicio=200\r\nFila=200\r\n" \
  "$emulador" > "$loja/TarvoSat.ini"
printf 'arquivo_estado=%s/satemu.estado\ncodigo_ativacao=12345678\n' "$loja" > "$loja/satemu.ini"
export TARVO_SATEMU_CONFIG="$loja/satemu.ini"
erro_arquivo="Banco de dados inexistente ou inacessível: $loja/loja.db"

"$tarvosat" run --home "$loja" &
pid=$!
espera_linha "$loja" "$erro_arquivo" 5
sleep 1
[ "$(conta "$loja" "$erro_arquivo")" -ge 3 ] || falha "o arquivo ausente não foi tentado de novo a cada 200 ms"
linhas "$loja" | grep -q "Verificando estrutura" && falha "seguiu sem banco"
[ -e "$loja/loja.db" ] && falha "a conexão criou o arquivo"
echo "arquivo ausente: $(conta "$loja" "$erro_arquivo") tentativas registradas, nenhum arquivo criado"

saida=$("$tarvosat" banco criar --home "$loja")
[ "$saida" = "Banco de dados criado: $loja/loja.db" ] || falha "banco criar disse: $saida"
sqlite3 -cmd ".timeout 5000" "$loja/loja.db" "insert into nfe_sat_cfg (Numero_Caixa, codigo_ativacao, assinatura_ac)
                         values (1, '12345678', 'SGR');
                         insert into loja (cod_loja, cnpj, uf, ie, cod_uf)
                         values (1, '11222333000181', 'SP', '111111111111', '35');"
espera_linha "$loja" "Verificando estrutura..." 5
espera_linha "$loja" "DLL:$emulador" 5
espera_linha "$loja" "Evento Status Operacional" 5
para 2
echo "criado o banco, conectou e partiu; parou em $parada_ms ms"

# A second "banco criar" refuses the complete database; one that lacks tables
# gets them.
"$tarvosat" banco criar --home "$loja" 2>"$dir/erro" && falha "banco criar refez um banco completo"
grep -qxF "tarvosat: o banco de dados ja existe com todas as tabelas: $loja/loja.db" "$dir/erro" ||
  falha "recusa de banco criar: $(cat "$dir/erro")"
sqlite3 "$loja/loja.db" "drop table produto"
[ "$("$tarvosat" banco criar --home "$loja")" = "Tabelas criadas em $loja/loja.db: produto" ] ||
  falha "banco criar não completou o banco"
[ "$(sqlite3 "$loja/loja.db" "select cnpj from loja")" = 11222333000181 ] || falha "banco criar mexeu nos dados"
# A file that is no database is left as it is; another engine is refused.
outra="$dir/outra"
mkdir -p "$outra"
printf '[DATABASE]\r\nMotor=SQLITE\r\nArquivo=texto.db\r\n' >"$outra/TarvoSat.ini"
echo "não é um banco" >"$outra/texto.db"
"$tarvosat" banco criar --home "$outra" 2>"$dir/erro" && falha "banco criar aceitou um arquivo que não é banco"
grep -qxF "tarvosat: $outra/texto.db: file is not a database" "$dir/erro" ||
  falha "recusa de arquivo que não é banco: $(cat "$dir/erro")"
[ "$(cat "$outra/texto.db")" = "não é um banco" ] || falha "banco criar mexeu num arquivo que não é banco"
printf '[DATABASE]\r\nMotor=SQLSERVER\r\n' >"$outra/TarvoSat.ini"
"$tarvosat" banco criar --home "$outra" 2>"$dir/erro" && falha "banco criar aceitou Motor=SQLSERVER"
grep -qxF "tarvosat: banco criar cria so o banco SQLite ([DATABASE] Motor=SQLITE em $outra/TarvoSat.ini)" "$dir/erro" ||
  falha "recusa de Motor=SQLSERVER: $(cat "$dir/erro")"

# --- 2. SQL Server that never answers -------------------------------------------
# A port that accepts and stays silent, for at most 90 s.
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
print(s.getsockname()[1], flush=True)
s.settimeout(0.5)
aceitas = []
fim = time.time() + 90
while time.time() < fim:
    try:
        aceitas.append(s.accept()[0])
    except socket.timeout:
        pass
' > "$dir/porta" &
mudo=$!
until [ -s "$dir/porta" ]; do sleep 0.05; done
porta=$(cat "$dir/porta")

mudo_home="$dir/mudo"
mkdir -p "$mudo_home"
printf '[DATABASE]\nDataSource=127.0.0.1,%s\n[TEMPOS]\nInicio=200\n' "$porta" > "$mudo_home/TarvoSat.ini"
"$tarvosat" run --home "$mudo_home" &
pid=$!
espera_linha "$mudo_home" "Conectando com o banco de dados..." 5
inicio=$(agora_ms)
until [ "$(conta "$mudo_home" "Carregando configuração...")" -ge 2 ]; do
  [ $(( $(agora_ms) - inicio )) -lt 20000 ] || falha "a tentativa não terminou em 20 s"
  sleep 0.05
done
tentativa=$(( $(agora_ms) - inicio ))
erro=$(linhas "$mudo_home" | sed -n '/^Conectando com o banco de dados...$/{n;p;q}')
[ "$tentativa" -ge 14500 ] && [ "$tentativa" -le 16500 ] ||
  falha "a tentativa durou $tentativa ms, não os 15 s do login timeout ($erro)"
echo "servidor mudo: tentativa encerrada em $tentativa ms: $erro"

# The next attempt is waiting for the server: a stop request ends it.
espera_linha "$mudo_home" "================================================================" 1
until [ "$(conta "$mudo_home" "Conectando com o banco de dados...")" -ge 2 ]; do sleep 0.05; done
sleep 2
para 3
echo "servidor mudo: parou em $parada_ms ms após SIGTERM durante a tentativa"
linhas "$mudo_home" | grep -qxF "Conexão com o banco de dados interrompida: o serviço está parando" ||
  falha "a interrupção da tentativa não foi registrada"
kill "$mudo" 2>/dev/null || true
mudo=

# --- 3. Unknown provider ---------------------------------------------------------
outro="$dir/outro"
mkdir -p "$outro"
printf '[DATABASE]\nPrivider=Microsoft.ACE.OLEDB.12.0\nDataSource=127.0.0.1,1\n[TEMPOS]\nInicio=200\n' \
  > "$outro/TarvoSat.ini"
"$tarvosat" run --home "$outro" &
pid=$!
aviso='Driver ODBC desconhecido em [DATABASE] Privider: "Microsoft.ACE.OLEDB.12.0" (usando FreeTDS)'
espera_linha "$outro" "$aviso" 5
until [ "$(conta "$outro" "Conectando com o banco de dados...")" -ge 2 ]; do sleep 0.05; done
erro=$(linhas "$outro" | sed -n '/^Conectando com o banco de dados...$/{n;p;q}')
grep -qi "data source name" <<<"$erro" && falha "o provedor foi usado como driver: $erro"
[ "$(linhas "$outro" | grep -cxF "Carregando configuração...")" -eq "$(conta "$outro" "$aviso")" ] ||
  falha "o aviso não aparece uma vez por carga da configuração"
para 2
echo "provedor desconhecido: \"$aviso\", conexão pelo FreeTDS: $erro; parou em $parada_ms ms"
echo "ok"
