/*
 * Parses the test fault script into a list of Falha records and hands them out to the device's
 * commands. Atualiza reads the file and passes its text to Define. Define splits each line with
 * Palavras, checks the command against kComandos and the fault name with its arguments, and
 * replaces the list only when every line parses. Dispara and DisparaTodas then pick armed faults
 * in file order, counting down skip and firing counters in place. Those counters persist until the
 * file changes and Define rebuilds the list.
 */
#include "emulator/roteiro.h"

#include <fstream>
#include <sstream>

#include "emulator/configuracao.h"
#include "emulator/texto.h"

namespace tarvo::emulator {
namespace {

// The accepted first words: "*" matches any command, the rest are export names.
const char* const kComandos[] = {
    "*", "AssociarAssinatura", "AtivarSAT", "AtualizarSoftwareSAT", "BloquearSAT",
    "CancelarUltimaVenda", "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRede",
    "ConsultarNumeroSessao", "ConsultarSAT", "ConsultarStatusOperacional", "DesbloquearSAT",
    "EnviarDadosVenda", "ExtrairLogs", "TesteFimAFim", "TrocarCodigoDeAtivacao",
    "ConsultarUltimaSessaoFiscal"};

// Splits a script line into words; a word in double quotes may hold blanks.
std::vector<std::string> Palavras(const std::string& linha, bool& aspas_abertas) {
  std::vector<std::string> palavras;
  // A quote with no closing mate stops the scan and sets the flag, leaving the caller to refuse
  // the line; two quotes with nothing between yield an empty word.
  aspas_abertas = false;
  size_t i = 0;
  while (i < linha.size()) {
    if (linha[i] == ' ' || linha[i] == '\t') {
      ++i;
    } else if (linha[i] == '"') {
      const size_t fim = linha.find('"', i + 1);
      if (fim == std::string::npos) {
        aspas_abertas = true;
        return palavras;
      }
      palavras.push_back(linha.substr(i + 1, fim - i - 1));
      i = fim + 1;
    } else {
      // An unquoted word runs to the next blank or tab, so a quote inside it, as in ab"c, stays
      // part of that word.
      size_t fim = linha.find_first_of(" \t", i);
      if (fim == std::string::npos) fim = linha.size();
      palavras.push_back(linha.substr(i, fim - i));
      i = fim;
    }
  }
  return palavras;
}

}  // namespace

void Roteiro::Define(std::string_view texto) {
  // Faults are collected locally and moved into falhas_ only at the end, so a throw on any line
  // leaves the held list as it was.
  std::vector<Falha> falhas;
  int numero_linha = 0;
  for (const std::string& crua : Separa(texto, '\n')) {
    ++numero_linha;
    const std::string linha = Apara(crua);
    if (linha.empty() || linha[0] == '#') continue;
    auto erro = [&](const std::string& motivo) {
      return ErroEmulador("roteiro do emulador, linha " + std::to_string(numero_linha) + ": " +
                          motivo);
    };
    bool aspas_abertas = false;
    std::vector<std::string> p = Palavras(linha, aspas_abertas);
    if (aspas_abertas) throw erro("aspas sem fechamento");
    if (p.size() < 2) throw erro("falta a falha em \"" + linha + "\"");
    Falha f;
    f.linha = numero_linha;
    f.comando = p[0];
    bool conhecido = false;
    for (const char* c : kComandos) conhecido = conhecido || f.comando == c;
    if (!conhecido) throw erro("comando desconhecido \"" + f.comando + "\"");
    // A trailing repetition word applies to every fault.
    if (p.size() > 2 && p.back() == "always") {
      f.restantes = -1;
      p.pop_back();
    } else if (p.size() > 2 && p.back().size() > 1 && p.back()[0] == 'x' &&
               SoDigitos(p.back().substr(1))) {
      f.restantes = std::stoi(p.back().substr(1));
      p.pop_back();
    }
    if (p.size() > 3 && p[p.size() - 2] == "after") {
      if (!SoDigitos(p.back()) || p.back().size() > 9) {
        throw erro("número inválido \"" + p.back() + "\" para after");
      }
      f.pular = std::stoi(p.back());
      p.resize(p.size() - 2);
    }
    const std::string& nome = p[1];
    const size_t argumentos = p.size() - 2;
    // At most nine digits are accepted before stoll, so the conversion cannot overflow and the
    // maximum is compared on the value.
    auto numero = [&](size_t indice, int64_t maximo) {
      const std::string& t = p[indice];
      if (!SoDigitos(t) || t.size() > 9 || std::stoll(t) > maximo) {
        throw erro("número inválido \"" + t + "\" para " + nome);
      }
      return std::stoll(t);
    };
    auto exige = [&](size_t minimo, size_t maximo) {
      if (argumentos < minimo || argumentos > maximo) {
        throw erro("número de argumentos errado para " + nome);
      }
    };
    if (nome == "busy") {
      exige(0, 1);
      f.tipo = TipoFalha::kOcupado;
      // A count given to busy replaces any xN: "busy 2 x5" sets restantes to 5, then to 2.
      if (argumentos == 1) f.restantes = static_cast<int>(numero(2, 100000));
    } else if (nome == "lost") {
      exige(0, 0);
      f.tipo = TipoFalha::kPerdida;
    } else if (nome == "lost1999") {
      exige(0, 0);
      f.tipo = TipoFalha::kPerdida1999;
    } else if (nome == "session-mismatch") {
      exige(0, 1);
      f.tipo = TipoFalha::kOutraSessao;
      f.numero = argumentos == 1 ? numero(2, 999999) : -1;
    } else if (nome == "delay") {
      exige(1, 1);
      f.tipo = TipoFalha::kDemora;
      f.numero = numero(2, 600000);
    } else if (nome == "refuse") {
      // Exactly three arguments guarantee that p[2], p[3] and p[4] exist.
      exige(3, 3);
      f.tipo = TipoFalha::kRecusa;
      f.codigo = p[2];
      f.cccc = p[3];
      f.mensagem = p[4];
      if (!SoDigitos(f.codigo) || f.codigo.size() != 5) throw erro("o código deve ter 5 dígitos");
      if (!SoDigitos(f.cccc) || f.cccc.size() != 4) throw erro("o código de erro deve ter 4 dígitos");
      if (f.mensagem.find('|') != std::string::npos) throw erro("a mensagem não pode ter '|'");
    } else if (nome == "lock") {
      exige(1, 1);
      f.tipo = TipoFalha::kBloqueio;
      f.numero = numero(2, 4);
      if (f.numero == 0) throw erro("lock vai de 1 a 4 (use unlock)");
    } else if (nome == "unlock") {
      exige(0, 0);
      f.tipo = TipoFalha::kDesbloqueio;
    } else if (nome == "five-field") {
      exige(0, 0);
      f.tipo = TipoFalha::kCincoCampos;
    } else if (nome == "empty-keys") {
      exige(0, 0);
      f.tipo = TipoFalha::kChavesVazias;
    } else if (nome == "memory-bytes") {
      exige(0, 0);
      f.tipo = TipoFalha::kMemoriaEmBytes;
    } else if (nome == "no-lista-final") {
      exige(0, 0);
      f.tipo = TipoFalha::kSemListaFinal;
    } else if (nome == "state-word") {
      exige(0, 0);
      f.tipo = TipoFalha::kEstadoPorExtenso;
    } else if (nome == "busy-completes") {
      exige(0, 0);
      f.tipo = TipoFalha::kOcupadoConcluindo;
    } else if (nome == "lost-before") {
      exige(0, 0);
      f.tipo = TipoFalha::kPerdidaAntes;
    } else if (nome == "pending") {
      exige(1, 1);
      f.tipo = TipoFalha::kPendentes;
      f.numero = numero(2, 999999);
    } else if (nome == "state") {
      exige(1, 1);
      f.tipo = TipoFalha::kEstado;
      f.numero = numero(2, 99);
    } else if (nome == "delay-after") {
      exige(1, 1);
      f.tipo = TipoFalha::kDemoraDepois;
      f.numero = numero(2, 600000);
    } else if (nome == "corrupt-document") {
      exige(0, 0);
      f.tipo = TipoFalha::kDocumentoCorrompido;
    } else {
      throw erro("falha desconhecida \"" + nome + "\"");
    }
    // A count of zero, from x0 or busy 0, drops the line, since it could never fire.
    if (f.restantes == 0) continue;
    falhas.push_back(std::move(f));
  }
  falhas_ = std::move(falhas);
}

void Roteiro::Atualiza(const std::string& caminho) {
  std::error_code ec;
  // The error_code overloads keep exists and last_write_time from throwing; a missing file clears
  // the faults and forgets the last text, so a file that reappears is parsed afresh.
  if (caminho.empty() || !std::filesystem::exists(caminho, ec)) {
    falhas_.clear();
    caminho_lido_ = caminho;
    texto_lido_.clear();
    hora_lida_ = {};
    return;
  }
  const auto hora = std::filesystem::last_write_time(caminho, ec);
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) throw ErroEmulador("roteiro do emulador ilegível: " + caminho);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  // Unchanged path, text and time keep the current list, so consumed counters are not re-armed on
  // each call.
  if (caminho == caminho_lido_ && texto.str() == texto_lido_ && hora == hora_lida_) return;
  // Define runs before the remembered path, text and time are updated, so a script that fails to
  // parse is parsed, and fails, again on the next call.
  Define(texto.str());
  caminho_lido_ = caminho;
  texto_lido_ = texto.str();
  hora_lida_ = hora;
}

std::optional<Falha> Roteiro::Dispara(std::string_view comando,
                                      std::initializer_list<TipoFalha> tipos) {
  for (Falha& f : falhas_) {
    if (f.restantes == 0 || (f.comando != "*" && f.comando != comando)) continue;
    for (TipoFalha t : tipos) {
      if (f.tipo != t) continue;
      // A matching fault still skipping takes this call and moves the search on to the next fault
      // in the file, which may then fire on the same call.
      if (f.pular > 0) {
        --f.pular;
        break;
      }
      // -1 (always) is never counted down; the returned copy already shows the count left.
      if (f.restantes > 0) --f.restantes;
      return f;
    }
  }
  return std::nullopt;
}

std::vector<Falha> Roteiro::DisparaTodas(std::string_view comando, TipoFalha tipo) {
  std::vector<Falha> disparadas;
  for (Falha& f : falhas_) {
    if (f.restantes == 0 || f.tipo != tipo || (f.comando != "*" && f.comando != comando)) continue;
    // Every matching fault counts this call: those still skipping each lose one, and all the
    // others fire together.
    if (f.pular > 0) {
      --f.pular;
      continue;
    }
    if (f.restantes > 0) --f.restantes;
    disparadas.push_back(f);
  }
  return disparadas;
}

}  // namespace tarvo::emulator
