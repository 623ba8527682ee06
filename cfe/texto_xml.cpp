#include "cfe/texto_xml.h"

#include <cstdint>
#include <cstring>

#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::cfe {

namespace {

constexpr std::string_view kMarcaUtf8 = "\xEF\xBB\xBF";

// UTF-16 bytes (after the mark) as UTF-8; an odd last byte is dropped.
std::string Utf16ParaTexto(std::string_view bytes, bool little_endian) {
  std::u16string u16;
  u16.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    u16 += static_cast<char16_t>(little_endian ? (a | (b << 8)) : ((a << 8) | b));
  }
  return Utf16ParaUtf8(u16);
}

// Lines split at CR LF, LF or CR and joined again with CR LF after each.
std::string JuntaLinhasCrLf(std::string_view texto) {
  std::string linhas;
  linhas.reserve(texto.size() + texto.size() / 32 + 2);
  std::size_t inicio = 0;
  std::size_t i = 0;
  while (i < texto.size()) {
    const char c = texto[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    linhas.append(texto.substr(inicio, i - inicio)).append("\r\n");
    i += (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ? 2 : 1;
    inicio = i;
  }
  if (inicio < texto.size()) linhas.append(texto.substr(inicio)).append("\r\n");
  return linhas;
}

// Well-formed UTF-8, with runs of ASCII checked many bytes at a time.
bool Utf8Bem(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    if (i + 32 <= t.size()) {
      uint64_t bloco[4];
      std::memcpy(bloco, t.data() + i, sizeof(bloco));
      if (((bloco[0] | bloco[1] | bloco[2] | bloco[3]) & 0x8080808080808080ull) == 0) {
        i += 32;
        continue;
      }
    }
    if (i + 8 <= t.size()) {
      uint64_t bloco;
      std::memcpy(&bloco, t.data() + i, 8);
      if ((bloco & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(t[i]) < 0x80) {
      ++i;
      continue;
    }
    // An invalid sequence gives U+FFFD and advances one byte; a real
    // U+FFFD takes three.
    const std::size_t antes = i;
    if (ProximoCaractereUtf8(t, i) == 0xFFFD && i == antes + 1) return false;
  }
  return true;
}

}  // namespace

bool DeclaraUtf8(std::string_view texto) {
  const std::string inicio = MinusculasAscii(texto.substr(0, 50));
  const std::size_t p = inicio.find("encoding");
  return p != std::string::npos && inicio.find("utf-8", p + 8) != std::string::npos;
}

std::string TextoDoArquivo(std::string_view bytes) {
  std::string texto;
  if (bytes.starts_with(kMarcaUtf8)) {
    texto = bytes.substr(kMarcaUtf8.size());
  } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    texto = Utf16ParaTexto(bytes.substr(2), bytes[0] == '\xFF');
  } else {
    return JuntaLinhasCrLf(bytes);
  }
  // Text read through a byte-order mark becomes the bytes its declaration
  // describes: UTF-8 when it says UTF-8, the code page otherwise.
  if (!DeclaraUtf8(texto)) texto = Utf8ParaAnsi(texto);
  return JuntaLinhasCrLf(texto);
}

std::string LeArquivoXml(const std::string& arquivo) { return TextoDoArquivo(LeArquivo(arquivo)); }

namespace {

// The text without a byte-order mark and without its first "<?...?>".
std::string SemDeclaracao(std::string_view texto) {
  if (texto.starts_with(kMarcaUtf8)) texto.remove_prefix(kMarcaUtf8.size());
  const std::size_t p = texto.find("<?");
  const std::size_t q = p == std::string_view::npos ? p : texto.find("?>", p + 2);
  if (q == std::string_view::npos) return std::string(texto);
  std::string saida;
  saida.reserve(texto.size() - (q + 2 - p));
  saida.append(texto.substr(0, p)).append(texto.substr(q + 2));
  return saida;
}

}  // namespace

std::optional<std::string_view> TextoParaLeituraSemCopia(std::string_view bytes) {
  if (!DeclaraUtf8(bytes) || !Utf8Bem(bytes)) return std::nullopt;
  std::string_view texto = bytes;
  if (texto.starts_with(kMarcaUtf8)) texto.remove_prefix(kMarcaUtf8.size());
  const std::size_t p = texto.find("<?");
  if (p == std::string_view::npos) return texto;
  const std::size_t q = texto.find("?>", p + 2);
  if (q == std::string_view::npos) return texto;
  if (p != 0) return std::nullopt;
  return texto.substr(q + 2);
}

std::string TextoParaLeitura(std::string_view bytes) {
  if (!DeclaraUtf8(bytes)) return AnsiParaUtf8(bytes);
  if (const auto texto = TextoParaLeituraSemCopia(bytes)) return std::string(*texto);
  // Bytes that are not UTF-8 in spite of the declaration are read through
  // the code page.
  return SemDeclaracao(Utf8Bem(bytes) ? std::string(bytes) : AnsiParaUtf8(bytes));
}

}  // namespace tarvo::cfe
