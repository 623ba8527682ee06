#!/usr/bin/env bash
# The queue on the real "tarvosat run" process, an SQLite store database and
# the SAT emulator library: a sale and its cancellation come back authorised;
# a process killed between a row's claim and its write-back leaves the row at
# 'P' and never sends it again; a write-back refused by a locked database is
# kept in the journal across a kill and written at the next start; a stop
# request during the busy device's wait lets the row in hand finish.
# Usage: fila_e2e.sh <tarvosat> <schema/sqlite.sql> <emulator library>
set -euo pipefail

tarvosat=$1
esquema=$2
emulador=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvosat_fila.XXXXXX")
pid=
trava=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; [ -n "$trava" ] && kill -KILL "$trava" 2>/dev/null; rm -rf "$dir"' EXIT

falha() { echo "FALHA: $*" >&2; linhas >&2 || true; exit 1; }
linhas() { cat "$dir"/LOG/*/TarvoSat*.log 2>/dev/null | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' | cut -c21-; }
sql() { sqlite3 -cmd ".timeout 5000" "$dir/loja.db" "$@"; }
campo() { sql "select $2 from nfe_sat_documento where cod_vnd_nota = $1 and FLG_TIPO = '${3:-V}'"; }

espera() {  # description, seconds, command...
  local descricao=$1 limite=$((SECONDS + $2))
  shift 2
  until "$@"; do
    [ $SECONDS -lt $limite ] || falha "$descricao"
    sleep 0.05
  done
}
estado_e() { [ "$(campo "$1" flg_enviada "${3:-V}")" = "$2" ]; }

inicia() {
  "$tarvosat" run --home "$dir" &
  pid=$!
}
mata() {
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}
ultimo_cfe() {  # the device's last CF-e number, from its own status
  "$tarvosat" sat status --lib "$emulador" --codigo 12345678 | grep -E '^ULTIMO_CFe' |
    sed -E 's/.*([0-9]{6})[0-9]{7}$/\1/' | sed 's/^0*//;s/^$/0/'
}

sqlite3 "$dir/loja.db" < "$esquema"
sql "insert into nfe_sat_cfg (Numero_Caixa, codigo_ativacao, assinatura_ac) values (1, '12345678', 'SGR');
     insert into loja (cod_loja, cnpj, uf, ie, cod_uf) values (1, '11222333000181', 'SP', '111111111111', '35');"
printf '[DATABASE]\r\nMotor=SQLITE\r\nArquivo=loja.db\r\n[SAT]\r\nNomeDll=%s\r\n[PASTAS]\r\nRaiz=raiz\r\n[TEMPOS]\r\nInicio=100\r\nFila=100\r\nProcessamento=300\r\n' \
  "$emulador" > "$dir/TarvoSat.ini"
printf 'arquivo_estado=%s/satemu.estado\ncodigo_ativacao=12345678\n' "$dir" > "$dir/satemu.ini"
export TARVO_SATEMU_CONFIG="$dir/satemu.ini"
export TARVO_SATEMU_SCRIPT="$dir/roteiro"

venda='<?xml version="1.0" encoding="UTF-8"?><CFe><infCFe versaoDadosEnt="0.07"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR</signAC><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>11222333000181</CNPJ><IE>111111111111</IE><indRatISSQN>N</indRatISSQN></emit><dest/><det nItem="1"><prod><cProd>1</cProd><xProd>CAFÉ</xProd><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom><indRegra>A</indRegra></prod><imposto><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS><PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto></det><total/><pgto><MP><cMP>01</cMP><vMP>10.00</vMP></MP></pgto></infCFe></CFe>'
enfileira() {  # cod, type, xml
  sql "insert into nfe_sat_documento (cod_vnd_nota, FLG_TIPO, flg_enviada, documento_xml) values ($1, '$2', 'F', '$3')"
}

# --- A sale and its cancellation ---------------------------------------------
inicia
enfileira 1 V "$venda"
espera "a venda não foi autorizada" 15 estado_e 1 C
chave=$(campo 1 nf_chave)
[ "$(campo 1 cod_resposta)" = 6000 ] || falha "código da venda"
[ "${#chave}" = 44 ] || falha "chave da venda: $chave"
campo 1 documento_xml | grep -q "encoding=\"UTF-16\"" || falha "declaração do XML guardado"
campo 1 documento_xml | grep -q "Id=\"CFe$chave\"" || falha "a chave do XML guardado"
ls "$dir"/raiz/\#NFC_XML/CFe/*/*/"CFe-$chave.xml" >/dev/null || falha "arquivo do CF-e"
enfileira 1 X "<CFeCanc><infCFe chCanc=\"CFe$chave\"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR</signAC><numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/><infAdic/></infCFe></CFeCanc>"
espera "o cancelamento não foi autorizado" 15 estado_e 1 C X
[ "$(campo 1 cod_resposta X)" = 7000 ] || falha "código do cancelamento"
[ "$(campo 1 nf_chave)" = "$chave" ] || falha "a linha da venda mudou"
echo "venda e cancelamento autorizados"

# --- Killed while the device works -----------------------------------------------
# Before the device issued the sale: at the next start the row fails, with
# nothing issued, and queued again it is issued once.
echo "EnviarDadosVenda delay 3000" > "$dir/roteiro"
enfileira 2 V "$venda"
espera "a venda 2 não foi reservada" 15 estado_e 2 P
sleep 0.3
mata
rm -f "$dir/roteiro"
antes=$(ultimo_cfe)
inicia
espera "a linha interrompida não foi resolvida" 15 estado_e 2 E
[ "$(campo 2 resposta)" = "Processamento interrompido: cupom não emitido" ] || falha "mensagem da linha interrompida"
[ "$(ultimo_cfe)" = "$antes" ] || falha "a linha interrompida foi enviada de novo"
sql "update nfe_sat_documento set flg_enviada = 'F' where cod_vnd_nota = 2"
espera "a venda 2 reenfileirada não foi autorizada" 15 estado_e 2 C
[ "$(ultimo_cfe)" = "$((antes + 1))" ] || falha "a venda 2 não foi emitida uma só vez"
echo "linha interrompida antes da emissão: 'E', e reenfileirada emitida uma vez"
mata

# After the device issued it, before its answer came: at the next start the
# row gets the issued document.
echo "EnviarDadosVenda delay-after 5000" > "$dir/roteiro"
inicia
enfileira 4 V "$venda"
espera "a venda 4 não foi reservada" 15 estado_e 4 P
sleep 1.5  # the device has issued it and holds its answer back
mata
rm -f "$dir/roteiro"
inicia
espera "a linha interrompida emitida não foi resolvida" 15 estado_e 4 C
[ "$(campo 4 sat_cfe)" = "$((antes + 2))" ] || falha "número do CF-e da venda 4"
campo 4 documento_xml | grep -q "Id=\"CFe$(campo 4 nf_chave)\"" || falha "documento da venda 4"
[ "$(ultimo_cfe)" = "$((antes + 2))" ] || falha "a venda 4 foi emitida de novo"
echo "linha interrompida depois da emissão: 'C' com o documento emitido"
mata

# --- A locked database: the journal outlives a kill ------------------------------
echo "EnviarDadosVenda delay 1500" > "$dir/roteiro"
inicia
enfileira 3 V "$venda"
espera "a venda 3 não foi reservada" 15 estado_e 3 P
# Another program holds the database while the device works.
(echo "BEGIN EXCLUSIVE; SELECT 1;"; sleep 30; echo "COMMIT;") | sqlite3 "$dir/loja.db" >/dev/null &
trava=$!
# The journal first names the row in flight, then holds the device's outcome.
resultado_no_diario() { grep -q '"estado"' "$dir/raiz/TarvoSat.pendente.json" 2>/dev/null; }
espera "o resultado não foi para o diário" 30 resultado_no_diario
mata
kill -KILL "$trava"
wait "$trava" 2>/dev/null || true
trava=
rm -f "$dir/roteiro"
estado_e 3 P || falha "a venda 3 devia estar em 'P' antes de reiniciar"
inicia
espera "o resultado do diário não foi gravado" 15 estado_e 3 C
[ "$(campo 3 sat_cfe)" = "$(ultimo_cfe)" ] || falha "número do CF-e da venda 3"
[ ! -f "$dir/raiz/TarvoSat.pendente.json" ] || falha "o diário ficou"
linhas | grep -q "Resultado pendente encontrado: V:3" || falha "a retomada não foi registrada"
echo "resultado guardado no diário gravado depois de reiniciar"

# --- A stop request during the busy device's wait --------------------------------
# The row in hand is finished and written back before the process ends.
printf 'EnviarDadosVenda busy-completes\nConsultarStatusOperacional busy 6 after 1\n' > "$dir/roteiro"
enfileira 5 V "$venda"
no_log() { linhas | grep -q "$1"; }
espera "a espera do SAT ocupado não começou" 15 no_log "SatProcessamento.."
estado_e 5 P || falha "a venda 5 devia estar em 'P' durante a espera"
kill -TERM "$pid"
inicio_parada=$SECONDS
wait "$pid" || falha "o serviço terminou com erro depois da parada"
pid=
[ $((SECONDS - inicio_parada)) -le 20 ] || falha "a parada levou $((SECONDS - inicio_parada)) s"
rm -f "$dir/roteiro"
estado_e 5 C || falha "a venda 5 não terminou antes da parada: '$(campo 5 flg_enviada)'"
[ "$(campo 5 cod_resposta)" = 6000 ] || falha "código da venda 5"
[ "$(campo 5 sat_cfe)" = "$(ultimo_cfe)" ] || falha "número do CF-e da venda 5"
campo 5 documento_xml | grep -q "Id=\"CFe$(campo 5 nf_chave)\"" || falha "documento da venda 5"
[ ! -f "$dir/raiz/TarvoSat.pendente.json" ] || falha "o diário ficou depois da parada"
echo "parada durante a espera do SAT ocupado: a venda em mãos terminou antes"
