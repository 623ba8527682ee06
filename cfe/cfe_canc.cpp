#include "cfe/cfe_canc.h"

#include <cmath>

#include "cfe/cfe_canc_r.h"
#include "cfe/cfe_canc_w.h"
#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::cfe {

namespace canc {

TDateTime TDataHoraEmissao::dEmi() const { return TDateTime(std::trunc(dhEmi.valor)); }

TDateTime TDataHoraEmissao::hEmi() const {
  return TDateTime(dhEmi.valor - std::trunc(dhEmi.valor));
}

void TDataHoraEmissao::SetdEmi(TDateTime valor) {
  dhEmi = TDateTime(std::trunc(valor.valor) + hEmi().valor);
}

void TDataHoraEmissao::SethEmi(TDateTime valor) {
  dhEmi = TDateTime(dEmi().valor + (valor.valor - std::trunc(valor.valor)));
}

}  // namespace canc

namespace {

// True when the first 50 characters declare the UTF-8 encoding.
bool DeclaraUtf8(std::string_view texto) {
  const std::string inicio = MinusculasAscii(texto.substr(0, 50));
  const size_t pos = inicio.find("encoding");
  return pos != std::string::npos && inicio.find("utf-8", pos) != std::string::npos;
}

// Splits text into lines at CR LF, LF or CR and joins them again with CR LF
// after each line.
std::string JuntaLinhasCrLf(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size() + 2);
  size_t i = 0;
  while (i < texto.size()) {
    size_t fim = texto.find_first_of("\r\n", i);
    if (fim == std::string_view::npos) fim = texto.size();
    saida.append(texto.substr(i, fim - i));
    saida += "\r\n";
    if (fim < texto.size() && texto[fim] == '\r' && fim + 1 < texto.size() && texto[fim + 1] == '\n') {
      ++fim;
    }
    i = fim + 1;
  }
  return saida;
}

}  // namespace

TCFeCanc::TCFeCanc() { Clear(); }

void TCFeCanc::Clear() {
  infCFe.versao = 0;
  infCFe.ID.clear();
  infCFe.chCanc.clear();
  ide = canc::Tide();
  Emit = canc::TEmit();
  ClearSessao();
}

void TCFeCanc::ClearSessao() {
  xml_original_.clear();
  NomeArquivo.clear();
  ide.cNF = 0;
  ide.nCFe = 0;
  ide.cDV = 0;
  ide.dhEmi = TDateTime();
  ide.assinaturaQRCODE.clear();
  Dest.CNPJCPF.clear();
  Total.vCFe = Currency();
  InfAdic.obsFisco.Clear();
  signature.Clear();
}

std::string TCFeCanc::GerarXML(bool ApenasTagsAplicacao) {
  TCFeCancW escritor(*this);
  TGeradorOpcoes& opcoes = escritor.Gerador().Opcoes();
  opcoes.RetirarAcentos = RetirarAcentos;
  opcoes.RetirarEspacos = RetirarEspacos;
  opcoes.IdentarXML = IdentarXML;
  opcoes.TamanhoIdentacao = TamanhoIdentacao;
  escritor.GerarXml(ApenasTagsAplicacao);
  // The text is kept as UTF-8, as its declaration says; only what the
  // Windows-1252 code page holds reaches it.
  xml_original_ = ApenasAnsi(escritor.Gerador().ArquivoFormatoXML());
  return xml_original_;
}

std::string TCFeCanc::GetAsXMLString() {
  if (!xml_original_.empty()) return xml_original_;
  return GerarXML(false);
}

void TCFeCanc::SetXMLString(const std::string& AValue) {
  // The device answers in UTF-8; text from the queue comes in the ANSI code
  // page. Decoding UTF-8 as ANSI would garble every accented letter.
  std::string texto;
  if (DeclaraUtf8(AValue) && Utf8Valido(AValue)) {
    texto = AValue;
  } else {
    texto = AnsiParaUtf8(AValue);
  }
  TCFeCancR leitor(*this);
  leitor.Leitor().SetArquivo(std::move(texto));
  leitor.LerXml();
  xml_original_ = AValue;
}

bool TCFeCanc::LoadFromFile(const std::string& AFileName) {
  std::string bytes = LeArquivo(AFileName);
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.erase(0, 3);
  } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    std::u16string u16;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]);
      const auto b = static_cast<unsigned char>(bytes[i + 1]);
      u16 += static_cast<char16_t>(little ? (a | (b << 8)) : ((a << 8) | b));
    }
    bytes = Utf16ParaUtf8(u16);
  }
  SetXMLString(JuntaLinhasCrLf(bytes));
  NomeArquivo = AFileName;
  return true;
}

bool TCFeCanc::SaveToFile(const std::string& AFileName) {
  const std::string texto = GetAsXMLString();
  if (!texto.empty() || !ArquivoExiste(AFileName)) GravaArquivo(AFileName, texto);
  NomeArquivo = AFileName;
  return true;
}

TCFeCanc& TLoteCFeCancCollection::Items(int i) {
  if (i < 0 || i >= Count()) ErroIndiceLista(i);
  return itens_[static_cast<size_t>(i)];
}

const TCFeCanc& TLoteCFeCancCollection::Items(int i) const {
  if (i < 0 || i >= Count()) ErroIndiceLista(i);
  return itens_[static_cast<size_t>(i)];
}

}  // namespace tarvo::cfe
