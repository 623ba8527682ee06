/*
 * Persists the emulated device's state in two files: a key=value state file that Grava rewrites
 * whole through GravaAtomico, and a session log to which RegistraSessao appends one tab-separated
 * line per answer. Carrega reads both files. It rejects malformed known values in the state file
 * but skips unknown keys and malformed session lines. The in-memory deque keeps at most
 * sessoes_guardadas_ sessions, while the log may grow to twice that many lines before
 * CompactaSessoes rewrites it from the deque.
 */
#include "emulator/estado.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "emulator/configuracao.h"
#include "emulator/texto.h"

namespace tarvo::emulator {
namespace {

// Tab, newline and carriage return are escaped because tab separates the log's fields and newline
// ends its lines. Backslash is doubled so Desescapa can tell a literal backslash from an escape: a
// tab becomes backslash and t, and one backslash becomes two.
std::string Escapa(std::string_view texto) {
  std::string saida;
  for (char c : texto) {
    switch (c) {
      case '\\': saida += "\\\\"; break;
      case '\n': saida += "\\n"; break;
      case '\r': saida += "\\r"; break;
      case '\t': saida += "\\t"; break;
      default: saida += c;
    }
  }
  return saida;
}

// Reverses Escapa. A backslash followed by n, r or t gives that control character, and followed by
// anything else gives that character, so two backslashes give one. A lone backslash at the very
// end is kept as is.
std::string Desescapa(std::string_view texto) {
  std::string saida;
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '\\' || i + 1 == texto.size()) {
      saida += texto[i];
      continue;
    }
    const char c = texto[++i];
    saida += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return saida;
}

// Writes the whole content to a temporary file beside the target and then renames it over the
// target, so a reader sees either the old or the new content. An error while creating the folder
// is ignored here and surfaces when the file cannot be written.
void GravaAtomico(const std::string& caminho, const std::string& conteudo) {
  // A name of its own, so two processes rewriting the same state never share
  // a half-written temporary file.
  const std::string temporario = caminho + "." + std::to_string(std::random_device{}()) + ".tmp";
  const std::filesystem::path pasta = std::filesystem::path(caminho).parent_path();
  std::error_code erro_pasta;
  if (!pasta.empty()) std::filesystem::create_directories(pasta, erro_pasta);
  {
    std::ofstream arquivo(temporario, std::ios::binary | std::ios::trunc);
    arquivo << conteudo;
    arquivo.flush();
    // The stream's state is checked after flush, so one test catches both a failed open and a
    // failed write.
    if (!arquivo) throw ErroEmulador("não foi possível gravar " + temporario);
  }
  std::error_code ec;
  std::filesystem::rename(temporario, caminho, ec);
  if (ec) throw ErroEmulador("não foi possível substituir " + caminho + ": " + ec.message());
}

}  // namespace

Estado::Estado(std::string caminho, int sessoes_guardadas)
    : caminho_(std::move(caminho)), sessoes_guardadas_(static_cast<size_t>(sessoes_guardadas)) {}

// Fields absent from the state file keep their current values in dados, and keys present overwrite
// them.
void Estado::Carrega() {
  std::error_code ec;
  if (std::filesystem::exists(caminho_, ec)) {
    std::ifstream arquivo(caminho_, std::ios::binary);
    if (!arquivo) throw ErroEmulador("estado do emulador ilegível: " + caminho_);
    std::ostringstream texto;
    texto << arquivo.rdbuf();
    // Blank lines are counted too, so the line named in an error matches the file as an editor
    // shows it.
    int numero_linha = 0;
    for (const std::string& crua : Separa(texto.str(), '\n')) {
      ++numero_linha;
      const std::string linha = Apara(crua);
      if (linha.empty()) continue;
      const size_t igual = linha.find('=');
      auto erro = [&]() {
        return ErroEmulador("estado do emulador corrompido: " + caminho_ + ", linha " +
                            std::to_string(numero_linha));
      };
      if (igual == std::string::npos) throw erro();
      // The key ends at the first '=', so a value may itself contain '='.
      const std::string chave = linha.substr(0, igual);
      const std::string valor = linha.substr(igual + 1);
      // Accepts an optional leading minus and digits only, at most 15 characters, so stoll cannot
      // overflow. For example, "-12" passes, while "+5" or "1e3" throws.
      auto inteiro = [&]() {
        const bool negativo = !valor.empty() && valor[0] == '-';
        if (!SoDigitos(negativo ? valor.substr(1) : valor) || valor.size() > 15) throw erro();
        return std::stoll(valor);
      };
      // Booleans are stored as integers, and any nonzero value reads as true.
      if (chave == "numero_serie") dados.numero_serie = valor;
      else if (chave == "proximo_ncfe") dados.proximo_ncfe = inteiro();
      else if (chave == "codigo_ativacao") dados.codigo_ativacao = valor;
      else if (chave == "bloqueio") dados.bloqueio = static_cast<int>(inteiro());
      else if (chave == "ultima_chave") dados.ultima_chave = valor;
      else if (chave == "ultimo_momento") dados.ultimo_momento = valor;
      else if (chave == "venda_chave") dados.venda_chave = valor;
      else if (chave == "venda_momento") dados.venda_momento = valor;
      else if (chave == "venda_vcfe") dados.venda_vcfe = inteiro();
      else if (chave == "venda_dest") dados.venda_dest = valor;
      else if (chave == "venda_cancelada") dados.venda_cancelada = inteiro() != 0;
      else if (chave == "ultima_sessao_fiscal") dados.ultima_sessao_fiscal = static_cast<int>(inteiro());
      // Keys of later versions are skipped, so an older emulator can still start.
    }
  }
  // Sessions are rebuilt from the log on every load, unlike dados.
  sessoes_.clear();
  linhas_no_arquivo_ = 0;
  std::ifstream arquivo(CaminhoSessoes(), std::ios::binary);
  // A missing or unreadable log means no recorded sessions.
  if (!arquivo) return;
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  const std::string conteudo = texto.str();
  size_t inicio = 0;
  while (inicio < conteudo.size()) {
    const size_t fim = conteudo.find('\n', inicio);
    // Only newline-terminated lines are read, and a trailing partial line is not counted in
    // linhas_no_arquivo_.
    if (fim == std::string::npos) break;  // cut short by a crash
    const std::string linha = conteudo.substr(inicio, fim - inicio);
    inicio = fim + 1;
    // Every complete line is counted, including ones skipped below, so the compaction threshold
    // follows the file's real size.
    ++linhas_no_arquivo_;
    const std::vector<std::string> partes = Separa(linha, '\t');
    // A line needs exactly three fields and a session number of at most 9 digits, so stoi fits in
    // an int. Escaped fields hold no raw tabs.
    if (partes.size() != 3 || !SoDigitos(partes[0]) || partes[0].size() > 9) continue;
    sessoes_.push_back(Sessao{std::stoi(partes[0]), partes[1], Desescapa(partes[2])});
    // The log is read oldest first, so dropping from the front keeps the newest sessoes_guardadas_
    // entries.
    if (sessoes_.size() > sessoes_guardadas_) sessoes_.pop_front();
  }
}

// Every field is written in the keys Carrega reads, so a reload gives back the same dados.
void Estado::Grava() const {
  std::string t;
  t += "numero_serie=" + dados.numero_serie + "\n";
  t += "proximo_ncfe=" + std::to_string(dados.proximo_ncfe) + "\n";
  t += "codigo_ativacao=" + dados.codigo_ativacao + "\n";
  t += "bloqueio=" + std::to_string(dados.bloqueio) + "\n";
  t += "ultima_chave=" + dados.ultima_chave + "\n";
  t += "ultimo_momento=" + dados.ultimo_momento + "\n";
  t += "venda_chave=" + dados.venda_chave + "\n";
  t += "venda_momento=" + dados.venda_momento + "\n";
  t += "venda_vcfe=" + std::to_string(dados.venda_vcfe) + "\n";
  t += "venda_dest=" + dados.venda_dest + "\n";
  t += "venda_cancelada=" + std::string(dados.venda_cancelada ? "1" : "0") + "\n";
  t += "ultima_sessao_fiscal=" + std::to_string(dados.ultima_sessao_fiscal) + "\n";
  GravaAtomico(caminho_, t);
}

// Adds to memory first, then either appends one line or compacts. With 100 kept sessions, 200
// lines are appended; the next call rewrites the file with the 100 in memory, which already
// include the new session.
void Estado::RegistraSessao(int numero, std::string_view comando, std::string_view resposta) {
  sessoes_.push_back(Sessao{numero, std::string(comando), std::string(resposta)});
  if (sessoes_.size() > sessoes_guardadas_) sessoes_.pop_front();
  // The new session is already in sessoes_, so compaction writes it, and the return keeps it from
  // being appended a second time.
  if (linhas_no_arquivo_ + 1 > 2 * sessoes_guardadas_) {
    CompactaSessoes();
    return;
  }
  std::ofstream arquivo(CaminhoSessoes(), std::ios::binary | std::ios::app);
  arquivo << numero << '\t' << Escapa(comando) << '\t' << Escapa(resposta) << '\n';
  arquivo.flush();
  if (!arquivo) throw ErroEmulador("não foi possível gravar " + CaminhoSessoes());
  // The line count grows only after a successful write.
  ++linhas_no_arquivo_;
}

void Estado::CompactaSessoes() {
  std::string conteudo;
  for (const Sessao& s : sessoes_) {
    conteudo += std::to_string(s.numero) + '\t' + Escapa(s.comando) + '\t' + Escapa(s.resposta) + '\n';
  }
  GravaAtomico(CaminhoSessoes(), conteudo);
  // After the rewrite the file holds exactly the deque's entries.
  linhas_no_arquivo_ = sessoes_.size();
}

// Searches newest first, so a repeated number finds its latest answer. The pointer refers to an
// element of sessoes_ and is invalid once pop_front drops that element or Carrega clears the
// deque.
const Sessao* Estado::BuscaSessao(int numero) const {
  for (auto it = sessoes_.rbegin(); it != sessoes_.rend(); ++it) {
    if (it->numero == numero) return &*it;
  }
  return nullptr;
}

// Only the newest `quantas` entries are examined. With sessions 5, 6 and 7 recorded, (5, 2) is
// false and (5, 3) is true; a count of 0 is always false.
bool Estado::SessaoRecente(int numero, size_t quantas) const {
  size_t vistas = 0;
  for (auto it = sessoes_.rbegin(); it != sessoes_.rend() && vistas < quantas; ++it, ++vistas) {
    if (it->numero == numero) return true;
  }
  return false;
}

}  // namespace tarvo::emulator
