#!/bin/sh
# tarvosat cfe show|check against the fixtures: output, exit statuses and the
# one-line error for unreadable files.
set -u
exe=$1
dados=$2
falhas=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

espera() {  # espera NOME STATUS_ESPERADO STATUS_OBTIDO
  if [ "$2" != "$3" ]; then
    echo "FALHA: $1: status $3, esperado $2"
    falhas=$((falhas + 1))
  fi
}
contem() {  # contem NOME ARQUIVO TEXTO
  if ! grep -qF -- "$3" "$2"; then
    echo "FALHA: $1: sem '$3' em:"; cat "$2"
    falhas=$((falhas + 1))
  fi
}

"$exe" cfe show "$dados/autorizado.xml" >"$tmp/out" 2>&1
espera "show" 0 $?
contem "show" "$tmp/out" "Chave: 35240512345678000195590001234560000421234567"
contem "show" "$tmp/out" "Emissão: 10/05/2024 15:30:45"
contem "show" "$tmp/out" "Total do CF-e: 95.69"
contem "show" "$tmp/out" "03 Cartão de crédito 50.00"

"$exe" cfe show --json "$dados/autorizado.xml" >"$tmp/out" 2>&1
espera "show --json" 0 $?
contem "show --json" "$tmp/out" '"vCFe": 95.69'

"$exe" cfe show "$dados/canc_autorizado.xml" >"$tmp/out" 2>&1
espera "show cancelamento" 0 $?
contem "show cancelamento" "$tmp/out" "CF-e de cancelamento"

"$exe" cfe check "$dados/autorizado.xml" >"$tmp/out" 2>&1
espera "check sem alertas" 0 $?
contem "check sem alertas" "$tmp/out" "Nenhum alerta."

sed 's#<CNPJ>12345678000195</CNPJ>#<CNPJ>12345678000199</CNPJ>#' "$dados/autorizado.xml" >"$tmp/ruim.xml"
"$exe" cfe check "$tmp/ruim.xml" >"$tmp/out" 2>&1
espera "check com alertas" 1 $?
contem "check com alertas" "$tmp/out" "ID:C02/CNPJ"

for caso in "$tmp/nao_existe.xml" "$tmp"; do
  "$exe" cfe show "$caso" >"$tmp/out" 2>"$tmp/err"
  espera "ilegível $caso" 2 $?
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || { echo "FALHA: erro em mais de uma linha"; falhas=$((falhas + 1)); }
  contem "ilegível $caso" "$tmp/err" "tarvosat: $caso: "
done
printf '<CFe><infCFe><ide><nserieSAT>1</nserieSAT><dEmi>20241399</dEmi></ide></infCFe></CFe>' >"$tmp/data.xml"
"$exe" cfe check "$tmp/data.xml" >"$tmp/out" 2>"$tmp/err"
espera "data inválida" 2 $?
contem "data inválida" "$tmp/err" "Tag <dEmi> com data ou hora inválida: '20241399'"

[ $falhas -eq 0 ] && echo "ok"
exit $falhas
