/*
 * Parses the emulator's key=value settings text into a Configuracao that starts from the struct's
 * defaults. LeConfiguracao walks the lines once and skips blanks, comments and section headers. It
 * validates each known key with the digitos and inteiro helpers and throws ErroEmulador with the
 * line number at the first bad line. CarregaConfiguracao reads the file and passes its folder, so
 * relative state-file paths and the default state file land beside it.
 */
#include "emulator/configuracao.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "emulator/momento.h"
#include "emulator/texto.h"

namespace tarvo::emulator {
namespace {

// Matching is exact, so "Sim" or "TRUE" fail; on any other spelling saida is left untouched and
// false is returned so the caller can report the line.
bool LeBooleano(const std::string& valor, bool& saida) {
  if (valor == "sim" || valor == "1" || valor == "true" || valor == "on") {
    saida = true;
  } else if (valor == "nao" || valor == "0" || valor == "false" || valor == "off") {
    saida = false;
  } else {
    return false;
  }
  return true;
}

// With a settings folder the state file is satemu.estado in that folder; with none it goes to the
// system temporary folder under a different name.
std::string CaminhoEstadoPadrao(const std::string& pasta) {
  if (!pasta.empty()) return (std::filesystem::path(pasta) / "satemu.estado").string();
  return (std::filesystem::temp_directory_path() / "tarvo-satemu.estado").string();
}

}  // namespace

Configuracao LeConfiguracao(std::string_view texto, const std::string& pasta) {
  Configuracao c;
  int numero_linha = 0;
  // Lines are counted from 1, skipped ones included, so error messages match the file's own line
  // numbers.
  for (const std::string& linha_crua : Separa(texto, '\n')) {
    ++numero_linha;
    const std::string linha = Apara(linha_crua);
    if (linha.empty() || linha[0] == '#' || linha[0] == ';' || linha[0] == '[') continue;
    const size_t igual = linha.find('=');
    // Builds the exception on demand, so each message carries the current numero_linha.
    auto erro = [&](const std::string& motivo) {
      return ErroEmulador("configuração do emulador, linha " + std::to_string(numero_linha) +
                          ": " + motivo);
    };
    if (igual == std::string::npos) throw erro("falta '=' em \"" + linha + "\"");
    const std::string chave = Apara(linha.substr(0, igual));
    const std::string valor = Apara(linha.substr(igual + 1));
    // Accepts only digit strings whose length is within the bounds and copies the text as is,
    // keeping leading zeros: cep "01001000" stays eight characters.
    auto digitos = [&](std::string& campo, size_t minimo, size_t maximo) {
      if (!SoDigitos(valor) || valor.size() < minimo || valor.size() > maximo) {
        throw erro(chave + " deve ter de " + std::to_string(minimo) + " a " +
                   std::to_string(maximo) + " dígitos");
      }
      campo = valor;
    };
    auto inteiro = [&](int64_t minimo, int64_t maximo) {
      // SoDigitos rules out signs, and the nine-digit cap keeps std::stoll below 1e9, so the
      // conversion cannot overflow before the range check.
      if (!SoDigitos(valor) || valor.size() > 9 || std::stoll(valor) < minimo ||
          std::stoll(valor) > maximo) {
        throw erro(chave + " deve ser um número de " + std::to_string(minimo) + " a " +
                   std::to_string(maximo));
      }
      return std::stoll(valor);
    };
    // A key given twice keeps its last value; an unknown key is an error rather than being
    // ignored.
    if (chave == "numero_serie") {
      digitos(c.numero_serie, 9, 9);
    } else if (chave == "codigo_ativacao") {
      if (valor.empty()) throw erro("codigo_ativacao vazio");
      c.codigo_ativacao = valor;
    } else if (chave == "codigo_emergencia") {
      c.codigo_emergencia = valor;
    } else if (chave == "cnpj_emitente") {
      digitos(c.cnpj_emitente, 14, 14);
    } else if (chave == "ie_emitente") {
      digitos(c.ie_emitente, 2, 14);
    } else if (chave == "nome_emitente") {
      c.nome_emitente = valor;
    } else if (chave == "fantasia_emitente") {
      c.fantasia_emitente = valor;
    } else if (chave == "logradouro") {
      c.logradouro = valor;
    } else if (chave == "numero") {
      c.numero = valor;
    } else if (chave == "complemento") {
      c.complemento = valor;
    } else if (chave == "bairro") {
      c.bairro = valor;
    } else if (chave == "municipio") {
      c.municipio = valor;
    } else if (chave == "cep") {
      digitos(c.cep, 8, 8);
    } else if (chave == "c_reg_trib") {
      digitos(c.c_reg_trib, 1, 1);
    } else if (chave == "cuf") {
      digitos(c.cuf, 2, 2);
    } else if (chave == "tp_amb") {
      if (valor != "1" && valor != "2") throw erro("tp_amb deve ser 1 ou 2");
      c.tp_amb = valor;
    } else if (chave == "primeiro_ncfe") {
      c.primeiro_ncfe = inteiro(1, 999999);
    } else if (chave == "arquivo_estado") {
      if (valor.empty()) throw erro("arquivo_estado vazio");
      std::filesystem::path p(valor);
      // A relative state path is joined to the settings folder; an absolute path, or a read
      // without a folder, keeps the text as written.
      c.arquivo_estado = p.is_relative() && !pasta.empty()
                             ? (std::filesystem::path(pasta) / p).string()
                             : valor;
    } else if (chave == "verificar_sign_ac") {
      if (!LeBooleano(valor, c.verificar_sign_ac)) throw erro("verificar_sign_ac deve ser sim ou nao");
    } else if (chave == "sign_ac") {
      c.sign_ac = valor;
    } else if (chave == "cnpj_software_house") {
      digitos(c.cnpj_software_house, 14, 14);
    } else if (chave == "relogio") {
      // An empty relogio is allowed and means no fixed clock; a non-empty one must parse as a
      // Momento.
      if (!valor.empty() && !Momento::Le(valor)) throw erro("relogio deve ser AAAAMMDDhhmmss");
      c.relogio = valor;
    } else if (chave == "versao_sb") {
      c.versao_sb = valor;
    } else if (chave == "versao_layout") {
      c.versao_layout = valor;
    } else if (chave == "versoes_aceitas") {
      // The list replaces the defaults entirely; each item is trimmed, and blank items between
      // commas are dropped.
      c.versoes_aceitas.clear();
      for (const std::string& v : Separa(valor, ',')) {
        if (!Apara(v).empty()) c.versoes_aceitas.push_back(Apara(v));
      }
    } else if (chave == "sessoes_guardadas") {
      c.sessoes_guardadas = static_cast<int>(inteiro(100, 100000));
    } else if (chave == "recusar_sessao_repetida") {
      if (!LeBooleano(valor, c.recusar_sessao_repetida)) {
        throw erro("recusar_sessao_repetida deve ser sim ou nao");
      }
    } else if (chave == "minutos_cancelamento") {
      c.minutos_cancelamento = static_cast<int>(inteiro(1, 100000));
    } else if (chave == "cert_emissao") {
      if (!Momento::Le(valor)) throw erro("cert_emissao deve ser AAAAMMDDhhmmss");
      c.cert_emissao = valor;
    } else if (chave == "cert_vencimento") {
      if (!Momento::Le(valor)) throw erro("cert_vencimento deve ser AAAAMMDDhhmmss");
      c.cert_vencimento = valor;
    } else {
      throw erro("chave desconhecida \"" + chave + "\"");
    }
  }
  // Applied after all lines, so an explicit arquivo_estado anywhere in the file wins.
  if (c.arquivo_estado.empty()) c.arquivo_estado = CaminhoEstadoPadrao(pasta);
  return c;
}

Configuracao CarregaConfiguracao(const std::string& caminho) {
  // With no settings path, parsing empty text gives every default and a state file in the
  // temporary folder.
  if (caminho.empty()) return LeConfiguracao("", "");
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) throw ErroEmulador("configuração do emulador não encontrada: " + caminho);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  std::string pasta = std::filesystem::path(caminho).parent_path().string();
  // A bare file name has no parent; using "." keeps relative state paths and the default
  // satemu.estado in the current folder instead of the temporary one.
  if (pasta.empty()) pasta = ".";
  return LeConfiguracao(texto.str(), pasta);
}

}  // namespace tarvo::emulator
