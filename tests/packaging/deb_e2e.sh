#!/usr/bin/env bash
# The Debian package round trip on this machine: builds the .deb with CPack,
# installs it with dpkg, runs the installed executable, checks the unit,
# the conffile, the service user and its log folder, reinstalls over a
# changed conffile (the store's settings are kept), removes the package and
# checks that nothing but the settings is left; a purge at the end leaves
# the machine as it was.
# Needs root (dpkg -i). Exits 77 (skipped) without it, without dpkg, or when
# a tarvosat package is already installed here (it is left alone).
# Usage: deb_e2e.sh <build folder> <CF-e fixture>
set -uo pipefail

build=$1
fixture=$2

pula() { echo "SKIPPED: $*"; exit 77; }
falha() { echo "FALHA: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || pula "dpkg -i needs root; this test runs as $(id -un)"
command -v dpkg >/dev/null && command -v cpack >/dev/null || pula "dpkg or cpack missing"
if dpkg-query -W -f='${Status}' tarvosat 2>/dev/null | grep -q "installed"; then
  pula "a tarvosat package is already installed on this machine; not touched"
fi

trabalho=$(mktemp -d "${TMPDIR:-/tmp}/tarvosat_deb.XXXXXX")
instalado=
limpa() {
  if [ -n "$instalado" ]; then
    dpkg --purge tarvosat >/dev/null 2>&1 || echo "purge falhou" >&2
  fi
  rm -rf "$trabalho"
}
trap limpa EXIT

(cd "$build" && cpack -G DEB -B "$trabalho/cpack" -D CPACK_OUTPUT_FILE_PREFIX="$trabalho" >"$trabalho/cpack.log" 2>&1) ||
  { cat "$trabalho/cpack.log"; falha "cpack falhou"; }
versao=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arq=$(dpkg --print-architecture)
deb="$trabalho/tarvosat_${versao}_${arq}.deb"
[ -f "$deb" ] || { ls "$trabalho"; falha "pacote $deb não gerado"; }
echo "pacote: $(basename "$deb") ($(stat -c %s "$deb") bytes)"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' > "$trabalho/conteudo"

instalado=1
dpkg -i "$deb" >"$trabalho/dpkg.log" 2>&1 || { cat "$trabalho/dpkg.log"; falha "dpkg -i falhou"; }

# The installed executable, through the /usr/bin link.
versao_exe=$(/usr/bin/tarvosat --version) || falha "tarvosat --version saiu com $?"
[[ "$versao_exe" == "TarvoSat $versao (versão do serviço 300), compilação "* ]] ||
  falha "versão inesperada: $versao_exe"
echo "$versao_exe"
saida=$(tarvosat cfe show "$fixture") || falha "tarvosat cfe show saiu com $?"
grep -q '^Documento: CF-e de venda$' <<<"$saida" || { echo "$saida"; falha "cfe show sem o documento"; }
grep -q '^Chave: ' <<<"$saida" || falha "cfe show sem a chave"

[ -f /lib/systemd/system/tarvosat.service ] || falha "unidade do systemd ausente"
grep -q '^User=tarvosat$' /lib/systemd/system/tarvosat.service || falha "a unidade não usa o usuário tarvosat"
dpkg-query -W -f='${Conffiles}\n' tarvosat | grep -q '/etc/tarvosat/TarvoSat.ini' ||
  falha "TarvoSat.ini não é conffile"
getent passwd tarvosat >/dev/null || falha "usuário tarvosat não criado"
[ "$(stat -c %U /var/log/tarvosat)" = tarvosat ] || falha "/var/log/tarvosat não é do usuário tarvosat"
[ "$(readlink -f /opt/tarvosat/LOG)" = /var/log/tarvosat ] || falha "/opt/tarvosat/LOG não leva ao log"
[ -f /opt/tarvosat/libsatemu.so ] || falha "emulador ausente"
if [ -d /run/systemd/system ]; then
  systemctl is-active --quiet tarvosat && falha "o serviço foi iniciado na instalação"
  systemctl is-enabled --quiet tarvosat && falha "o serviço foi ativado na instalação"
fi

# An upgrade (here the same version again) keeps the store's settings.
echo "DataSource=loja-teste" >> /etc/tarvosat/TarvoSat.ini
dpkg -i "$deb" >"$trabalho/dpkg2.log" 2>&1 </dev/null || { cat "$trabalho/dpkg2.log"; falha "reinstalação falhou"; }
grep -q '^DataSource=loja-teste$' /etc/tarvosat/TarvoSat.ini || falha "a reinstalação apagou a configuração"

dpkg -r tarvosat >"$trabalho/dpkg3.log" 2>&1 || { cat "$trabalho/dpkg3.log"; falha "dpkg -r falhou"; }
sobras=()
while read -r f; do
  case "$f" in
    /etc/tarvosat | /etc/tarvosat/TarvoSat.ini) continue ;;
  esac
  # Folders the package shares with the system stay.
  if [ -e "$f" ] || [ -L "$f" ]; then
    [ -d "$f" ] && [ ! -L "$f" ] && [ -n "$(ls -A "$f" 2>/dev/null)" ] && continue
    case "$f" in /etc | /lib | /lib/systemd | /lib/systemd/system | /opt | /usr | /usr/bin | /usr/share | /usr/share/doc) continue ;; esac
    sobras+=("$f")
  fi
done < "$trabalho/conteudo"
for f in /var/log/tarvosat /var/lib/tarvosat; do
  [ -e "$f" ] && sobras+=("$f")
done
[ ${#sobras[@]} -eq 0 ] || falha "arquivos deixados por dpkg -r: ${sobras[*]}"
grep -q '^DataSource=loja-teste$' /etc/tarvosat/TarvoSat.ini || falha "dpkg -r apagou a configuração"
echo "instalado, executado e removido; ficou só /etc/tarvosat/TarvoSat.ini"
