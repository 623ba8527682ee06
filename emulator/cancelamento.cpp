/*
 * Validates a cancellation request against the device's recorded last sale and, when it passes,
 * writes the cancellation CF-e XML. CompletaCancelamento checks in order: UTF-8 text, a parseable
 * CFeCanc/infCFe, the given key against chCanc, the software-house CNPJ and signAC binding,
 * numeroCaixa, and then whether the sale is the last one and still inside the time limit. Content
 * refusals carry code 07007 through Conteudo. The last-sale and deadline refusals use 07002 with
 * CCCC 0000.
 */
#include "emulator/cancelamento.h"

#include <memory>

#include "emulator/texto.h"
#include "emulator/venda.h"
#include "emulator/xml.h"

namespace tarvo::emulator {
namespace {

// 44 digits of a key written with or without the "CFe" letters.
std::string DigitosDaChave(std::string_view chave) {
  // Accepts the key after trimming, with or without a "CFe" or "CFE" prefix; any other length or
  // any non-digit gives the empty string, which CompletaCancelamento treats as invalid.
  std::string t = Apara(chave);
  if (t.size() >= 3 && (t.compare(0, 3, "CFe") == 0 || t.compare(0, 3, "CFE") == 0)) t.erase(0, 3);
  return t.size() == 44 && SoDigitos(t) ? t : "";
}

Rejeicao Conteudo(const std::string& cccc, const std::string& mensagem) {
  return Rejeicao{"07007", cccc, mensagem};
}

}  // namespace

std::variant<DocumentoEmitido, Rejeicao> CompletaCancelamento(
    std::string_view chave, std::string_view dados, const Configuracao& config,
    const DadosEmissao& emissao, const std::optional<UltimaVenda>& ultima_venda) {
  // Checked before parsing, so a body that is not UTF-8 gets its own 1999 message instead of a
  // parser error.
  if (!Utf8Valido(dados)) return Conteudo("1999", "Rejeição: XML mal formado: o texto não está em UTF-8");
  std::unique_ptr<DocumentoXml> documento;
  try {
    documento = std::make_unique<DocumentoXml>(dados);
  } catch (const std::exception& e) {
    return Conteudo("1999", std::string("Rejeição: XML mal formado: ") + e.what());
  }
  const NoXml* raiz = documento->Raiz();
  const NoXml* inf = Filho(raiz, "infCFe");
  if (raiz == nullptr || std::string_view(raiz->name(), raiz->name_size()) != "CFeCanc" ||
      inf == nullptr) {
    return Conteudo("1999", "Rejeição: XML mal formado: falta o grupo CFeCanc/infCFe");
  }
  const std::string chave_venda = DigitosDaChave(chave);
  if (chave_venda.empty()) return Conteudo("1260", "Rejeição: chave de acesso do CF-e a cancelar inválida");
  // A missing chCanc becomes "" and then an empty digit string, which never equals the non-empty
  // chave_venda.
  if (DigitosDaChave(AtributoDe(inf, "chCanc").value_or("")) != chave_venda) {
    return Conteudo("1260", "Rejeição: chCanc difere da chave informada");
  }
  const NoXml* ide = Filho(inf, "ide");
  const std::string cnpj_sh = ValorFilho(ide, "CNPJ").value_or("");
  if (cnpj_sh.size() != 14 || !SoDigitos(cnpj_sh)) {
    return Conteudo("1223", "Rejeição: CNPJ da Software House inválido");
  }
  const std::string sign_ac = ValorFilho(ide, "signAC").value_or("");
  // Each binding check is on only when configured: an empty cnpj_software_house skips the CNPJ
  // comparison, and signAC is compared only when verificar_sign_ac is on.
  if ((!config.cnpj_software_house.empty() && cnpj_sh != config.cnpj_software_house) ||
      (config.verificar_sign_ac && sign_ac != config.sign_ac)) {
    return Conteudo("1221", "Rejeição: vinculação do AC não confere");
  }
  const std::string caixa = ValorFilho(ide, "numeroCaixa").value_or("");
  if (!SoDigitos(caixa) || caixa.size() > 3) return Conteudo("1227", "Rejeição: numeroCaixa inválido");

  if (!ultima_venda || ultima_venda->chave != chave_venda) {
    return Rejeicao{"07002", "0000", "Cupom inválido: o CF-e não é a última venda do SAT"};
  }
  // Compares the seconds elapsed since the sale with the limit; the default 30 minutes allows up
  // to 1800 seconds, and exactly 1800 still passes.
  if (emissao.momento.Segundos() - ultima_venda->momento.Segundos() >
      int64_t{config.minutos_cancelamento} * 60) {
    return Rejeicao{"07002", "0000", "Cupom inválido: prazo de cancelamento esgotado"};
  }

  // cNF is six digits taken from Espalha over the serial, the document number and the moment,
  // reduced modulo 1000000 and padded with zeros.
  const std::string cnf =
      Zeros(static_cast<int64_t>(Espalha("canc" + emissao.numero_serie +
                                         std::to_string(emissao.ncfe) + emissao.momento.Texto()) %
                                 1000000),
            6);
  const std::string nova = MontaChave(config.cuf, emissao.momento, config.cnpj_emitente,
                                      emissao.numero_serie, emissao.ncfe, cnf);
  // The QR signature is the Base64 of 256 bytes derived from the new key, the moment and the sale
  // total at two decimals.
  const std::string qrcode = CodificaBase64(BytesDeSemente(
      Espalha(nova + emissao.momento.Texto() + EscreveDecimal(ultima_venda->vcfe, 2)), 256));
  std::string versao = config.versao_layout;

  EscritorXml x;
  x.Bruto("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  x.Abre("CFeCanc");
  x.Abre("infCFe", Atributo("versao", versao) + Atributo("Id", "CFe" + nova) +
                       Atributo("chCanc", "CFe" + chave_venda));
  // The sale's issue date and time; the cancellation's own are in ide.
  x.Campo("dEmi", ultima_venda->momento.Data());
  x.Campo("hEmi", ultima_venda->momento.Hora());
  x.Abre("ide");
  x.Campo("cUF", config.cuf);
  x.Campo("cNF", cnf);
  x.Campo("mod", "59");
  x.Campo("nserieSAT", emissao.numero_serie);
  x.Campo("nCFe", Zeros(emissao.ncfe, 6));
  x.Campo("dEmi", emissao.momento.Data());
  x.Campo("hEmi", emissao.momento.Hora());
  // cDV is the key text from index 43 on, which is the final digit of a 44-character key.
  x.Campo("cDV", nova.substr(43));
  x.Campo("CNPJ", cnpj_sh);
  x.Campo("signAC", sign_ac);
  x.Campo("assinaturaQRCODE", qrcode);
  x.Campo("numeroCaixa", Zeros(caixa, 3));
  x.Fecha("ide");
  AbreEmitente(x, config);
  x.Fecha("emit");
  x.Abre("dest");
  // Only an 11- or 14-digit buyer is written; any other length leaves dest empty.
  if (ultima_venda->dest.size() == 14) x.Campo("CNPJ", ultima_venda->dest);
  if (ultima_venda->dest.size() == 11) x.Campo("CPF", ultima_venda->dest);
  x.Fecha("dest");
  x.Abre("total");
  x.Campo("vCFe", EscreveDecimal(ultima_venda->vcfe, 2));
  x.Fecha("total");
  x.Fecha("infCFe");
  x.Bruto(BlocoAssinatura("CFe" + nova, Espalha(nova)));
  x.Fecha("CFeCanc");
  // The cancellation reports the cancelled sale's total and buyer, together with its own new key
  // and QR signature.
  return DocumentoEmitido{x.Texto(), nova, ultima_venda->vcfe, ultima_venda->dest, qrcode,
                          emissao.momento};
}

}  // namespace tarvo::emulator
