#!/usr/bin/env bash
# The staff tools on the real executable, an SQLite store database and the
# SAT emulator, found through the service's own INI file (--home): the queue
# list, a note in full, a requeue and a refusal with their exit statuses, the
# published status fresh and stale, "sat status" with the service's library
# and activation code; then "run" with JOURNAL_STREAM set copies each log
# line to standard error, and without it writes nothing there.
# Usage: ferramentas_e2e.sh <tarvosat> <schema/sqlite.sql> <emulator library>
set -uo pipefail

tarvosat=$1
esquema=$2
emulador=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvosat_ferr.XXXXXX")
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

falha() { echo "FALHA: $*" >&2; exit 1; }
sql() { sqlite3 -cmd ".timeout 5000" "$dir/loja.db" "$@"; }
t() { "$tarvosat" "$@" --home "$dir"; }
espera_status() {  # expected status, command...
  local esperado=$1
  shift
  "$@" >"$dir/saida" 2>"$dir/erro"
  local s=$?
  [ "$s" -eq "$esperado" ] || { cat "$dir/saida" "$dir/erro"; falha "$* saiu com $s, não $esperado"; }
}

sqlite3 "$dir/loja.db" < "$esquema"
sql "alter table nfe_sat_documento add cfe_sat_bef int null;
     insert into nfe_sat_cfg (Numero_Caixa, codigo_ativacao, assinatura_ac) values (1, '12345678', 'SGR');
     insert into loja (cod_loja, cnpj, uf, ie, cod_uf) values (1, '11222333000181', 'SP', '111111111111', '35');
     insert into nfe_sat_documento (cod_vnd_nota, FLG_TIPO, flg_enviada, cod_resposta, resposta, data_resposta, cfe_sat_bef)
       values (7, 'V', 'E', 6001, 'Código de ativação inválido', '09/12/2026 10:00:00', 41),
              (8, 'V', 'C', 6000, 'Emitido com sucesso', '09/12/2026 11:00:00', 41),
              (9, 'V', 'P', null, null, null, null);"
printf '[DATABASE]\nMotor=SQLITE\nArquivo=loja.db\n[SAT]\nNomeDll=%s\n[PASTAS]\nRaiz=raiz\n[TEMPOS]\nInicio=100\nFila=100\n' \
  "$emulador" > "$dir/TarvoSat.ini"
printf 'arquivo_estado=%s/satemu.estado\ncodigo_ativacao=12345678\n' "$dir" > "$dir/satemu.ini"
export TARVO_SATEMU_CONFIG="$dir/satemu.ini"

espera_status 0 t fila
[ "$(sed -n 2p "$dir/saida" | awk '{print $1, $3}')" = "9 P" ] || { cat "$dir/saida"; falha "fila: a linha sem resposta não vem primeiro"; }
[ "$(wc -l < "$dir/saida")" -eq 4 ] || falha "fila: não são três linhas e o cabeçalho"
espera_status 0 t fila --estado e --json
[ "$(grep -c '"nota"' "$dir/saida")" -eq 1 ] && grep -q '"nota": 7' "$dir/saida" || falha "fila --estado e --json"
espera_status 0 t fila mostrar 8
grep -qx 'Estado: C (concluída)' "$dir/saida" || falha "fila mostrar"
espera_status 2 t fila mostrar 99
espera_status 1 t fila reenviar 8
espera_status 1 t fila reenviar 9
grep -q 'duas vezes' "$dir/erro" || falha "reenviar P sem explicação"
espera_status 0 t fila reenviar 7
[ "$(cat "$dir/saida")" = "Nota 7 (venda): E -> F, volta para a fila (cfe_sat_bef 41 mantido)" ] || falha "reenviar: $(cat "$dir/saida")"
[ "$(sql "select flg_enviada || cfe_sat_bef from nfe_sat_documento where cod_vnd_nota = 7")" = F41 ] || falha "reenviar não gravou F"

# Status: never published, then fresh, then older than two periods.
espera_status 1 t status
sql "update nfe_sat_cfg set sat_status = 'DESBLOQUEADO', data_ultimo_status = '$(date '+%d/%m/%Y %H:%M:%S')'"
espera_status 0 t status
grep -qx 'Estado do SAT: DESBLOQUEADO' "$dir/saida" || falha "status"
sql "update nfe_sat_cfg set data_ultimo_status = '$(date -d '-11 min' '+%d/%m/%Y %H:%M:%S')'"
espera_status 1 t status --json
grep -q '"atual": false' "$dir/saida" || falha "status --json antigo"

# The device as the service sees it: library from the INI, code from the store.
espera_status 0 t sat status
grep -qx "Biblioteca: $emulador" "$dir/saida" || falha "sat status sem a biblioteca do INI"
grep -q '^ESTADO_OPERACAO: ' "$dir/saida" || falha "sat status sem o status"
sql "update nfe_sat_cfg set codigo_ativacao = '99999999'"
espera_status 1 t sat status   # the store's code is the one sent
espera_status 0 t sat status --codigo 12345678

# The journal copy.
"$tarvosat" run --home "$dir" 2>"$dir/journal" &
pid=$!
sleep 1.5
kill -TERM "$pid"; wait "$pid"; pid=
[ ! -s "$dir/journal" ] || falha "sem JOURNAL_STREAM o serviço escreveu em stderr: $(head -3 "$dir/journal")"
JOURNAL_STREAM=8:1234 "$tarvosat" run --home "$dir" 2>"$dir/journal" &
pid=$!
limite=$((SECONDS + 10))
until grep -qx 'Verificando Status...' "$dir/journal"; do
  [ $SECONDS -lt $limite ] || { cat "$dir/journal"; falha "linhas do log não chegaram ao stderr"; }
  sleep 0.1
done
kill -TERM "$pid"; wait "$pid"; pid=
[ "$(head -n 2 "$dir/journal")" = $'Iniciando Servico!\nVersão: 300' ] || falha "início do journal: $(head -n 2 "$dir/journal")"
echo "ok"
