#!/usr/bin/env bash
# The device library's sixteen exports carry their plain names, as callers
# that bind them by name expect: "ConsultarSAT", never "ConsultarSAT@4" or
# "_ConsultarSAT@4".
# Usage: exportacoes.sh <objdump> <SAT.dll>
set -euo pipefail
objdump=$1
dll=$2

nomes=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
falhou=0
for f in AssociarAssinatura AtivarSAT AtualizarSoftwareSAT BloquearSAT CancelarUltimaVenda \
         ComunicarCertificadoICPBRASIL ConfigurarInterfaceDeRede ConsultarNumeroSessao \
         ConsultarSAT ConsultarStatusOperacional DesbloquearSAT EnviarDadosVenda ExtrairLogs \
         TesteFimAFim TrocarCodigoDeAtivacao ConsultarUltimaSessaoFiscal; do
  if ! grep -qx "$f" <<<"$nomes"; then
    echo "missing export: $f"
    falhou=1
  fi
done
if grep -q '@' <<<"$nomes"; then
  echo "decorated exports:"
  grep '@' <<<"$nomes"
  falhou=1
fi
[ "$falhou" -eq 0 ] && echo "$(wc -l <<<"$nomes") exports, all undecorated"
exit "$falhou"
