/*
 * File and folder helpers shared by both platforms. UTF-8 text becomes a path through a u8string,
 * so it is read as UTF-8 rather than in a narrow system code page. Existence checks and folder
 * creation use the error_code forms and report failure as false, while whole-file reads and writes
 * throw Erro naming the file. SubstituiArquivo builds on GravaArquivo: it writes a sibling file
 * and renames it over the target.
 */
#include "platform/arquivos.h"

#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "platform/erro.h"

namespace tarvo {

namespace fs = std::filesystem;

fs::path Caminho(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string TextoCaminho(const fs::path& caminho) {
  const std::u8string s = caminho.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string PastaPrograma() {
  const std::string exe = ExecutavelAtual();
  const size_t fim = exe.find_last_of("/\\");
  // The separator is kept: '/opt/app/run' gives '/opt/app/'; an empty path or one with no
  // separator gives an empty text.
  return fim == std::string::npos ? std::string() : exe.substr(0, fim + 1);
}

std::string IncluiSeparador(std::string pasta) {
  // An empty folder becomes just the separator.
  if (pasta.empty() || (pasta.back() != '/' && pasta.back() != '\\')) pasta += kSeparadorPasta;
  return pasta;
}

std::string JuntaCaminho(std::string_view pasta, std::string_view nome) {
  // An empty folder gives the bare name, not a name under the root.
  if (pasta.empty()) return std::string(nome);
  return IncluiSeparador(std::string(pasta)) + std::string(nome);
}

bool PastaExiste(std::string_view pasta) {
  std::error_code ec;
  return fs::is_directory(Caminho(pasta), ec);
}

bool ArquivoExiste(std::string_view arquivo) {
  std::error_code ec;
  return fs::is_regular_file(Caminho(arquivo), ec);
}

bool CriaPasta(std::string_view pasta) {
  try {
    std::error_code ec;
    fs::create_directories(Caminho(pasta), ec);
    // Success is judged by the folder existing afterwards, so a folder that was already there
    // counts as created.
    return PastaExiste(pasta);
  } catch (...) {
    return false;
  }
}

bool CriaPastaUmNivel(std::string_view pasta) {
  try {
    std::error_code ec;
    fs::create_directory(Caminho(pasta), ec);
    return PastaExiste(pasta);
  } catch (...) {
    return false;
  }
}

std::string LeArquivo(std::string_view arquivo) {
  std::ifstream in(Caminho(arquivo), std::ios::binary);
  if (!in) throw Erro(fmt::format("Não foi possível abrir o arquivo {}", arquivo));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end sets only eof and fail, so only bad() marks a read error.
  if (in.bad()) throw Erro(fmt::format("Erro ao ler o arquivo {}", arquivo));
  return bytes;
}

void GravaArquivo(std::string_view arquivo, std::string_view bytes) {
  std::ofstream out(Caminho(arquivo), std::ios::binary | std::ios::trunc);
  if (!out) throw Erro(fmt::format("Não foi possível criar o arquivo {}", arquivo));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, so a failure while flushing buffered bytes is reported as well.
  if (!out) throw Erro(fmt::format("Erro ao gravar o arquivo {}", arquivo));
}

void SubstituiArquivo(std::string_view arquivo, std::string_view bytes) {
  // The new file sits beside the target, so the rename stays within one folder and replaces the
  // existing file.
  const std::string temporario = std::string(arquivo) + ".novo";
  GravaArquivo(temporario, bytes);
  std::error_code ec;
  std::filesystem::rename(Caminho(temporario), Caminho(arquivo), ec);
  if (ec) {
    // Removing the sibling means a failed replace leaves no stray '.novo' file.
    std::filesystem::remove(Caminho(temporario), ec);
    throw Erro(fmt::format("Erro ao gravar o arquivo {}", arquivo));
  }
}

void ApagaArquivo(std::string_view arquivo) noexcept {
  try {
    std::error_code ec;
    std::filesystem::remove(Caminho(arquivo), ec);
  } catch (...) {
  }
}

bool AcrescentaArquivo(std::string_view arquivo, std::string_view bytes) noexcept {
  try {
    std::ofstream out(Caminho(arquivo), std::ios::binary | std::ios::app);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
  } catch (...) {
    return false;
  }
}

}  // namespace tarvo
