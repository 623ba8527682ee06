#!/usr/bin/env bash
# wine.sh against a stand-in for wine that answers from a script of outcomes:
# Wine's refusal to start a program is retried once and noted; any other
# failure, and a second refusal, come back as they are.
# Usage: wine_test.sh <wine.sh>
set -uo pipefail
wine_sh=$1
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
# The notes of this test's retries stay in its own folder.
unset TARVO_WINE_RETENTATIVAS

# The stand-in: each call takes the next line of $trabalho/roteiro.
cat >"$trabalho/wine" <<'EOF'
#!/usr/bin/env bash
n=$(( $(cat "$ROTEIRO.n" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$ROTEIRO.n"
case $(sed -n "${n}p" "$ROTEIRO") in
  recusa) printf 'Application could not be started, or no application associated with the specified file.\nShellExecuteEx failed: Internal error.\r\n\n'
          exit 1 ;;
  recusa-outra) printf 'Application could not be started, or no application associated with the specified file.\nShellExecuteEx failed: File not found.\r\n\n'
          exit 1 ;;
  falha) echo "[  FAILED  ] X.Y"; echo "Internal error." >&2; exit 1 ;;
  ok) echo "args: $*"; echo "aviso" >&2; exit 0 ;;
esac
EOF
chmod +x "$trabalho/wine"

falhou=0
caso() {  # name, outcomes, expected status, expected calls, expected retries noted
  printf '%s\n' $2 >"$trabalho/roteiro"
  rm -f "$trabalho/roteiro.n" "$trabalho/notas"
  local saida status
  saida=$(ROTEIRO=$trabalho/roteiro TARVO_WINE=$trabalho/wine \
          TARVO_WINE_RETENTATIVAS=$trabalho/notas "$wine_sh" prog.exe --a "b c" 2>"$trabalho/erros")
  status=$?
  local chamadas notas
  chamadas=$(cat "$trabalho/roteiro.n")
  notas=0
  if [ -f "$trabalho/notas" ]; then notas=$(wc -l <"$trabalho/notas"); fi
  if [ "$status" != "$3" ] || [ "$chamadas" != "$4" ] || [ "$notas" != "$5" ]; then
    echo "FAILED $1: status $status (expected $3), calls $chamadas ($4), retries noted $notas ($5)"
    echo "  stdout: $saida"
    echo "  stderr: $(cat "$trabalho/erros")"
    falhou=1
  fi
}

caso "passes at once" "ok" 0 1 0
caso "refused, then runs" "recusa ok" 0 2 1
caso "refused twice" "recusa recusa ok" 1 2 1
caso "another start error" "recusa-outra ok" 1 1 0
caso "the program fails" "falha ok" 1 1 0

# Output, arguments and the retry notice as they reach the caller.
printf '%s\n' recusa ok >"$trabalho/roteiro"
rm -f "$trabalho/roteiro.n"
saida=$(ROTEIRO=$trabalho/roteiro TARVO_WINE=$trabalho/wine "$wine_sh" prog.exe --a "b c" \
        2>"$trabalho/erros")
if ! grep -qx 'args: prog.exe --a b c' <<<"$saida" || ! grep -qx 'aviso' "$trabalho/erros" ||
   ! grep -q 'Wine refused to start prog.exe --a b c; started again' "$trabalho/erros"; then
  echo "FAILED output: stdout '$saida', stderr '$(cat "$trabalho/erros")'"
  falhou=1
fi

[ "$falhou" -eq 0 ] && echo "wine.sh: all cases passed"
exit "$falhou"
