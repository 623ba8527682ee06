#!/usr/bin/env bash
# Runs the real "tarvosat run --home DIR" on a fresh SQLite store database
# (made by "tarvosat banco criar") and checks its start-up log, the queue
# columns it adds and its stop on SIGTERM; then points it at an SQL Server
# port that refuses and checks the retries. The device is the SAT emulator
# library.
# Usage: partida_e2e.sh <tarvosat> <emulator library>
set -euo pipefail

tarvosat=$1
emulador=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvosat_e2e.XXXXXX")
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

falha() { echo "FALHA: $*" >&2; exit 1; }

# The log's lines as UTF-8 without their date-time prefix.
linhas() { cat "$1"/LOG/*/TarvoSat*.log 2>/dev/null | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' | cut -c21-; }

espera_linha() {  # home, text, seconds
  local limite=$((SECONDS + $3))
  until linhas "$1" | grep -qxF -- "$2"; do
    [ $SECONDS -lt $limite ] || falha "a linha \"$2\" não apareceu em $3 s"
    sleep 0.05
  done
}

para_em_um_segundo() {  # [signal]
  local inicio fim sinal=${1:-TERM}
  inicio=$(date +%s%N)
  kill -"$sinal" "$pid"
  while kill -0 "$pid" 2>/dev/null; do
    [ $(( ($(date +%s%N) - inicio) / 1000000 )) -lt 1000 ] || falha "não parou em 1 s após SIG$sinal"
    sleep 0.02
  done
  wait "$pid" || falha "saiu com status $? após SIG$sinal"
  fim=$(date +%s%N)
  echo "parou em $(( (fim - inicio) / 1000000 )) ms após SIG$sinal"
  pid=
}

# --- SQLite store database --------------------------------------------------
loja="$dir/loja"
mkdir -p "$loja"
ini() {  # device library
  printf '[DATABASE]\r\nMotor=SQLITE\r\nArquivo=loja.db\r\n[SAT]\r\nNomeDll=%s\r\n[TEMPOS]\r\nInicio=100\r\nFila=100\r\n' \
    "$1" > "$loja/TarvoSat.ini"
}
ini "$emulador"
"$tarvosat" banco criar --home "$loja" >/dev/null
sqlite3 "$loja/loja.db" "insert into nfe_sat_cfg (Numero_Caixa, codigo_ativacao, assinatura_ac)
                         values (1, '12345678', 'SGR');
                         insert into loja (cod_loja, cnpj, uf, ie, cod_uf)
                         values (1, '11222333000181', 'SP', '111111111111', '35');"
printf 'arquivo_estado=%s/satemu.estado\ncodigo_ativacao=12345678\n' "$loja" > "$loja/satemu.ini"
export TARVO_SATEMU_CONFIG="$loja/satemu.ini"

"$tarvosat" run --home "$loja" &
pid=$!
espera_linha "$loja" "Verificando Status..." 15
sleep 0.3
esperado="Iniciando Servico!
Versão: 300
Carregando configuração...
Usuario: sa Banco: BancoTarvo Instancia: .\\Tarvo
================================================================
Conectando com o banco de dados...
Verificando estrutura...
PastaXml: $loja/TarvoNFC/#NFC_XML
35
DLL:$emulador
Verificando Status...
Evento Status Operacional"
espera_linha "$loja" "Evento Status Operacional" 5
sleep 0.2
# Then the device's raw answer to the first status query; the queue's ticks
# follow it.
linhas "$loja" | sed -n 13p | grep -qE '^[0-9]+\|10000\|' ||
  falha "a resposta do status não segue a partida"
[ "$(linhas "$loja" | head -n 12)" == "$esperado" ] || {
  diff <(echo "$esperado") <(linhas "$loja" | head -n 12) >&2 || true
  falha "linhas de partida diferentes"
}
colunas=$(sqlite3 "$loja/loja.db" "select upper(name) from pragma_table_info('nfe_sat_documento')")
for c in COD_SESSAO COD_SESSAO_CONSULTA COD_VERSAO_SAT CFE_SAT_BEF CFE_SAT_AFT ID_ORIGEM; do
  grep -qx "$c" <<<"$colunas" || falha "coluna $c não foi criada"
done
para_em_um_segundo

# A second run finds the columns in place and adds none; its device library
# is missing, so the error is logged and start-up still runs to its end.
rm -rf "$loja/LOG"
ini "$loja/nao_existe.so"
"$tarvosat" run --home "$loja" &
pid=$!
sleep 0.2
espera_linha "$loja" "Verificando Status..." 15
espera_linha "$loja" "FiscSAT não foi inicializado corretamente" 5
linhas "$loja" | grep -q "nao_existe.so" || falha "o erro da biblioteca não foi registrado"
[ "$(sqlite3 "$loja/loja.db" "select count(*) from pragma_table_info('nfe_sat_documento') where upper(name) = 'COD_SESSAO'")" = 1 ] ||
  falha "coluna repetida"
para_em_um_segundo INT

# --- SQL Server that refuses --------------------------------------------------
fora="$dir/fora"
mkdir -p "$fora"
printf '[DATABASE]\nDataSource=127.0.0.1,1\nBanco=NorvaEcf\n[TEMPOS]\nInicio=200\n' > "$fora/TarvoSat.ini"
"$tarvosat" run --home "$fora" &
pid=$!
sleep 1.5
tentativas=$(linhas "$fora" | grep -cxF "Conectando com o banco de dados..." || true)
[ "$tentativas" -ge 3 ] || falha "só $tentativas tentativas de conexão em 1,5 s com período de 200 ms"
[ "$(linhas "$fora" | grep -cxF "Usuario: NorvaEcf Banco: NorvaEcf Instancia: 127.0.0.1,1")" -gt "$tentativas" ] ||
  falha "a configuração não foi recarregada a cada tentativa"
linhas "$fora" | grep -q "Verificando estrutura" && falha "seguiu sem banco"
grep -q 5048196 "$fora"/LOG/*/*.log && falha "a senha foi para o log"
para_em_um_segundo
echo "ok"
