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

# A UTF-16 file with a byte-order mark is decoded before it is looked at.
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$dados/autorizado.xml"; } >"$tmp/utf16.xml"
"$exe" cfe show "$tmp/utf16.xml" >"$tmp/out" 2>&1
espera "show UTF-16" 0 $?
contem "show UTF-16" "$tmp/out" "Chave: 35240512345678000195590001234560000421234567"
"$exe" cfe check "$tmp/utf16.xml" >"$tmp/out" 2>&1
espera "check UTF-16" 0 $?
contem "check UTF-16" "$tmp/out" "Nenhum alerta."

# Sale data of a normal-regime issuer carries no regime: checked as the
# Simples Nacional, every ICMS group would come out empty.
"$exe" cfe check --xml "$dados/autorizado.xml" | grep '<CFe>' >"$tmp/venda.xml"
"$exe" cfe check "$tmp/venda.xml" >"$tmp/out" 2>&1
espera "check regime presumido" 1 $?
contem "check regime presumido" "$tmp/out" "3 alerta(s):"
contem "check regime presumido" "$tmp/out" "Item 1: grupo de imposto ICMS vazio no regime Simples Nacional (CSOSN ausente); o documento não informa o regime: use --regime normal|simples"
"$exe" cfe check --regime normal "$tmp/venda.xml" >"$tmp/out" 2>&1
espera "check --regime normal" 0 $?
contem "check --regime normal" "$tmp/out" "Nenhum alerta."
"$exe" cfe check --regime simples "$dados/autorizado.xml" >"$tmp/out" 2>&1
espera "check --regime simples" 1 $?
contem "check --regime simples" "$tmp/out" "Item 2: grupo de imposto ICMS vazio no regime Simples Nacional (CSOSN ausente)"
"$exe" cfe check --regime outro "$dados/autorizado.xml" >"$tmp/out" 2>&1
[ $? -ne 0 ] || { echo "FALHA: --regime outro aceito"; falhas=$((falhas + 1)); }
contem "check --regime outro" "$tmp/out" "tarvosat: --regime: regime desconhecido: outro (use normal ou simples)"

# An amount outside the currency range reads as 0 and is said so.
sed 's#<vCFe>95.69</vCFe>#<vCFe>1e20</vCFe>#' "$dados/autorizado.xml" >"$tmp/grande.xml"
"$exe" cfe show "$tmp/grande.xml" >"$tmp/out" 2>"$tmp/err"
espera "show valor fora da faixa" 0 $?
contem "show valor fora da faixa" "$tmp/out" "Total do CF-e: 0.00"
contem "show valor fora da faixa" "$tmp/err" "alerta: Tag <vCFe> com valor fora da faixa de moeda, lido como 0: '1e20'"
"$exe" cfe check "$tmp/grande.xml" >"$tmp/out" 2>&1
espera "check valor fora da faixa" 1 $?
contem "check valor fora da faixa" "$tmp/out" "Tag <vCFe> com valor fora da faixa de moeda"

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
