/*
 * Turns the sale XML sent to the emulated device into an issued CF-e, or into a refusal. Completa
 * reads and checks the input in a fixed order: root and version, ide, emit, dest, items, subtotal
 * discount or surcharge, then payments. The first problem raises a Recusa through Rejeita, and
 * CompletaVenda catches only that type and returns its Rejeicao. Amounts are int64 fixed-point
 * integers, cents for money, and every checked sum or product goes through Soma or Produto, so an
 * overflow becomes rejection 1720. Rateia must run before the single forward writing pass, because
 * each item's vItem, and so its taxes, depends on its shares.
 */
#include "emulator/venda.h"

#include <stdexcept>
#include <vector>

#include "emulator/texto.h"
#include "emulator/xml.h"

namespace tarvo::emulator {
namespace {

// Raised inside this file to abandon the sale with a refusal.
struct Recusa {
  // The refusal handed unchanged to CompletaVenda's caller.
  Rejeicao rejeicao;
};

// Every check ends the whole sale here: the Recusa unwinds through Completa to CompletaVenda. The
// device code defaults to 06010; the AC binding checks pass 06004 with cccc 0000.
[[noreturn]] void Rejeita(const std::string& cccc, const std::string& mensagem,
                          const std::string& codigo = "06010") {
  throw Recusa{Rejeicao{codigo, cccc, mensagem}};
}

// A missing element and an empty one both give "", so callers cannot tell them apart.
std::string Texto(const NoXml* no, std::string_view nome) {
  return ValorFilho(no, nome).value_or("");
}

// Reads a decimal field of `no`; absent optional fields are 0.
int64_t Decimal(const NoXml* no, std::string_view nome, int casas, bool obrigatorio,
                const std::string& cccc, const std::string& contexto) {
  // The result is an integer scaled by 10^casas, so qCom read with casas 4 gives 25000 for 2.5. An
  // empty element counts as absent, so a required but empty field gets the "não informado" message
  // rather than "inválido".
  const std::optional<std::string> texto = ValorFilho(no, nome);
  if (!texto || texto->empty()) {
    if (obrigatorio) Rejeita(cccc, "Rejeição: " + contexto + std::string(nome) + " não informado");
    return 0;
  }
  const std::optional<int64_t> valor = LeDecimal(*texto, casas);
  if (!valor) Rejeita(cccc, "Rejeição: " + contexto + std::string(nome) + " inválido");
  return *valor;
}

// Returns the same trimmed text Texto gives, and rejects with `cccc` when the element is missing
// or empty.
std::string Obrigatorio(const NoXml* no, std::string_view nome, const std::string& cccc,
                        const std::string& contexto) {
  const std::string valor = Texto(no, nome);
  if (valor.empty()) Rejeita(cccc, "Rejeição: " + contexto + std::string(nome) + " não informado");
  return valor;
}

// A checked addition, so running totals never wrap silently.
int64_t Soma(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) Rejeita("1720", "Rejeição: valores fora do limite");
  return r;
}

// Computes a*b/divisor through MultiplicaDivide, with `truncar` choosing its rounding mode. Any
// empty result is treated as out of range.
int64_t Produto(int64_t a, int64_t b, int64_t divisor, bool truncar = false) {
  const std::optional<int64_t> r = MultiplicaDivide(a, b, divisor, truncar);
  if (!r) Rejeita("1720", "Rejeição: valores fora do limite");
  return *r;
}

std::string Dinheiro(int64_t centavos) { return EscreveDecimal(centavos, 2); }

// Modulo-11 check: each digit is multiplied by its weight and r = sum % 11, so r 0 or 1 gives
// check digit 0 and r 7 gives 4. The first digit is compared with d[pesos1.size()] and the second
// with d[pesos2.size()]. `d` must be all digits and longer than pesos2.
bool DigitosVerificadores(std::string_view d, const std::vector<int>& pesos1,
                          const std::vector<int>& pesos2) {
  auto digito = [&](const std::vector<int>& pesos) {
    int soma = 0;
    for (size_t i = 0; i < pesos.size(); ++i) soma += (d[i] - '0') * pesos[i];
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
  };
  return digito(pesos1) == d[pesos1.size()] - '0' && digito(pesos2) == d[pesos2.size()] - '0';
}

// Running totals in cents for one kind of item. vBC and vISS are filled only for ISSQN items.
struct TotaisImposto {
  int64_t vICMS = 0, vPIS = 0, vCOFINS = 0, vPISST = 0, vCOFINSST = 0;
  int64_t vBC = 0, vISS = 0;  // ISSQN
};

// Per-item state carried from the checking pass to the writing pass. The node pointers point into
// the DocumentoXml owned by Completa. qCom has four decimals, vUnCom three, and the other values
// are cents.
struct Item {
  const NoXml* det = nullptr;
  const NoXml* prod = nullptr;
  const NoXml* imposto = nullptr;
  std::string contexto;  // "Item n: "
  int64_t qCom = 0, vUnCom = 0, vProd = 0, vDesc = 0, vOutro = 0;
  // Rateia sets vRatDesc and vRatAcr; vItem is derived from them afterwards.
  int64_t vRatDesc = 0, vRatAcr = 0, vItem = 0;
  bool issqn = false;
  // True when indRegra is T; it selects Produto's truncating mode for vProd.
  bool truncar = false;
};

// Writes one PIS or COFINS group (or their ST groups) and returns its value.
int64_t EscreveContribuicao(EscritorXml& x, const NoXml* grupo, const std::string& sigla,
                            bool st, int64_t vItem, const std::string& contexto) {
  const std::string aliquota = "p" + sigla;  // pPIS, pCOFINS
  const std::string valor = "v" + sigla;     // vPIS, vCOFINS
  // Writes a value-bearing group, either quantity times unit rate or base times rate. It serves
  // the ST groups (no CST) and the Outr group (with CST).
  auto porBase = [&](const NoXml* g, bool escreve_cst) {
    if (escreve_cst) x.Campo("CST", Obrigatorio(g, "CST", "1404", contexto));
    // The presence of either quantity field picks quantity mode, and then both are required.
    const bool por_quantidade = Filho(g, "qBCProd") != nullptr || Filho(g, "vAliqProd") != nullptr;
    int64_t v = 0;
    if (por_quantidade) {
      const int64_t q = Decimal(g, "qBCProd", 4, true, "1404", contexto);
      const int64_t a = Decimal(g, "vAliqProd", 4, true, "1404", contexto);
      x.Campo("qBCProd", EscreveDecimal(q, 4));
      x.Campo("vAliqProd", EscreveDecimal(a, 4));
      // Two four-decimal factors give eight decimals, so dividing by 10^6 leaves cents: 2.0000 ×
      // 0.5000 is 20000*5000/1000000 = 100 cents.
      v = Produto(q, a, 1000000);
    } else {
      const int64_t bc = Decimal(g, "vBC", 2, true, "1404", contexto);
      const int64_t p = Decimal(g, aliquota, 4, true, "1404", contexto);
      x.Campo("vBC", Dinheiro(bc));
      x.Campo(aliquota, EscreveDecimal(p, 4));
      // The rate is kept as a fraction with four decimals: a base of 100.00 (10000) with rate
      // 0.0165 (165) gives 10000*165/10000 = 165 cents.
      v = Produto(bc, p, 10000);
    }
    x.Campo(valor, Dinheiro(v));
    return v;
  };
  if (st) {
    x.Abre(sigla + "ST");
    const int64_t v = porBase(grupo, false);
    x.Fecha(sigla + "ST");
    return v;
  }
  // Only the first child element picks the variant. A group with no child gives the name "" and
  // ends in the rejection below.
  const NoXml* filho = grupo->first_node();
  const std::string nome = filho ? std::string(filho->name(), filho->name_size()) : "";
  x.Abre(sigla);
  int64_t v = 0;
  if (nome == sigla + "Aliq") {
    x.Abre(nome);
    x.Campo("CST", Obrigatorio(filho, "CST", "1404", contexto));
    const int64_t bc = Decimal(filho, "vBC", 2, true, "1404", contexto);
    const int64_t p = Decimal(filho, aliquota, 4, true, "1404", contexto);
    x.Campo("vBC", Dinheiro(bc));
    x.Campo(aliquota, EscreveDecimal(p, 4));
    v = Produto(bc, p, 10000);
    x.Campo(valor, Dinheiro(v));
    x.Fecha(nome);
  } else if (nome == sigla + "Qtde") {
    x.Abre(nome);
    x.Campo("CST", Obrigatorio(filho, "CST", "1404", contexto));
    const int64_t q = Decimal(filho, "qBCProd", 4, true, "1404", contexto);
    const int64_t a = Decimal(filho, "vAliqProd", 4, true, "1404", contexto);
    x.Campo("qBCProd", EscreveDecimal(q, 4));
    x.Campo("vAliqProd", EscreveDecimal(a, 4));
    v = Produto(q, a, 1000000);
    x.Campo(valor, Dinheiro(v));
    x.Fecha(nome);
  } else if (nome == sigla + "NT" || nome == sigla + "SN") {
    x.Abre(nome);
    x.Campo("CST", Obrigatorio(filho, "CST", "1404", contexto));
    x.Fecha(nome);
  } else if (nome == sigla + "Outr") {
    x.Abre(nome);
    v = porBase(filho, true);
    x.Fecha(nome);
  } else {
    Rejeita("1404", "Rejeição: " + contexto + "grupo " + sigla + " inválido");
  }
  x.Fecha(sigla);
  return v;
}

// Needs item.vItem already set. It adds into `icms` or `issqn` by the item's kind, so PIS and
// COFINS of ISSQN items land in the ISSQN totals. The output order is vItem12741, ICMS or ISSQN,
// PIS, PISST, COFINS, then COFINSST.
void EscreveImposto(EscritorXml& x, Item& item, TotaisImposto& icms, TotaisImposto& issqn) {
  const std::string& ctx = item.contexto;
  x.Abre("imposto");
  if (Filho(item.imposto, "vItem12741")) {
    x.Campo("vItem12741", Dinheiro(Decimal(item.imposto, "vItem12741", 2, false, "1401", ctx)));
  }
  TotaisImposto& totais = item.issqn ? issqn : icms;
  if (!item.issqn) {
    // Cannot be null here: the first pass required exactly one of ICMS and ISSQN, and issqn is
    // false.
    const NoXml* grupo = Filho(item.imposto, "ICMS")->first_node();
    const std::string nome = grupo ? std::string(grupo->name(), grupo->name_size()) : "";
    x.Abre("ICMS");
    x.Abre(nome.empty() ? "ICMS" : nome);
    if (nome == "ICMS00" || nome == "ICMSSN900") {
      x.Campo("Orig", Obrigatorio(grupo, "Orig", "1404", ctx));
      x.Campo(nome == "ICMS00" ? "CST" : "CSOSN",
              Obrigatorio(grupo, nome == "ICMS00" ? "CST" : "CSOSN", "1404", ctx));
      // pICMS is a percentage with two decimals: vItem 10.00 (1000) at 18.00 (1800) gives
      // 1000*1800/10000 = 180 cents.
      const int64_t p = Decimal(grupo, "pICMS", 2, true, "1404", ctx);
      x.Campo("pICMS", Dinheiro(p));
      const int64_t v = Produto(item.vItem, p, 10000);
      x.Campo("vICMS", Dinheiro(v));
      totais.vICMS = Soma(totais.vICMS, v);
    } else if (nome == "ICMS40" || nome == "ICMSSN102") {
      x.Campo("Orig", Obrigatorio(grupo, "Orig", "1404", ctx));
      x.Campo(nome == "ICMS40" ? "CST" : "CSOSN",
              Obrigatorio(grupo, nome == "ICMS40" ? "CST" : "CSOSN", "1404", ctx));
    } else {
      Rejeita("1404", "Rejeição: " + ctx + "grupo ICMS inválido");
    }
    x.Fecha(nome);
    x.Fecha("ICMS");
  } else {
    const NoXml* g = Filho(item.imposto, "ISSQN");
    x.Abre("ISSQN");
    const int64_t deducao = Decimal(g, "vDeducISSQN", 2, true, "1404", ctx);
    // The refusal keeps the base non-negative; the rate uses the same percentage scale as pICMS.
    if (deducao > item.vItem) Rejeita("1404", "Rejeição: " + ctx + "vDeducISSQN maior que vItem");
    const int64_t aliquota = Decimal(g, "vAliq", 2, true, "1404", ctx);
    const int64_t base = item.vItem - deducao;
    const int64_t v = Produto(base, aliquota, 10000);
    x.Campo("vDeducISSQN", Dinheiro(deducao));
    x.Campo("vBC", Dinheiro(base));
    x.Campo("vAliq", Dinheiro(aliquota));
    x.Campo("vISSQN", Dinheiro(v));
    x.CampoSe("cMunFG", Texto(g, "cMunFG"));
    x.CampoSe("cListServ", Texto(g, "cListServ"));
    x.CampoSe("cServTribMun", Texto(g, "cServTribMun"));
    x.Campo("cNatOp", Obrigatorio(g, "cNatOp", "1404", ctx));
    x.Campo("indIncFisc", Obrigatorio(g, "indIncFisc", "1404", ctx));
    x.Fecha("ISSQN");
    totais.vBC = Soma(totais.vBC, base);
    totais.vISS = Soma(totais.vISS, v);
  }
  const NoXml* pis = Filho(item.imposto, "PIS");
  const NoXml* cofins = Filho(item.imposto, "COFINS");
  // PIS and COFINS are required for both kinds of item, while their ST groups are optional.
  if (pis == nullptr) Rejeita("1404", "Rejeição: " + ctx + "grupo PIS não informado");
  if (cofins == nullptr) Rejeita("1404", "Rejeição: " + ctx + "grupo COFINS não informado");
  totais.vPIS = Soma(totais.vPIS, EscreveContribuicao(x, pis, "PIS", false, item.vItem, ctx));
  if (const NoXml* st = Filho(item.imposto, "PISST")) {
    totais.vPISST = Soma(totais.vPISST, EscreveContribuicao(x, st, "PIS", true, item.vItem, ctx));
  }
  totais.vCOFINS =
      Soma(totais.vCOFINS, EscreveContribuicao(x, cofins, "COFINS", false, item.vItem, ctx));
  if (const NoXml* st = Filho(item.imposto, "COFINSST")) {
    totais.vCOFINSST =
        Soma(totais.vCOFINSST, EscreveContribuicao(x, st, "COFINS", true, item.vItem, ctx));
  }
  x.Fecha("imposto");
}

// Spreads `valor` over the items in proportion to their value: each item
// takes the whole cents of its share, and the cents left go one by one to the
// items with the largest fractions (the later item on a tie). The parts add
// up exactly and no discount share exceeds its item's value.
void Rateia(std::vector<Item>& itens, int64_t valor, bool inclui_issqn, bool desconto) {
  // A zero amount leaves every share at 0 without any check.
  if (valor == 0) return;
  std::vector<Item*> elegiveis;
  int64_t base_total = 0;
  for (Item& i : itens) {
    // ISSQN items share the amount only when indRatISSQN is S.
    if (i.issqn && !inclui_issqn) continue;
    elegiveis.push_back(&i);
    // The first pass ensured vProd - vDesc + vOutro >= 0 for each item.
    base_total = Soma(base_total, i.vProd - i.vDesc + i.vOutro);
  }
  // A discount may not exceed the eligible base; a surcharge fails only when there is nothing to
  // spread it over.
  if (elegiveis.empty() || base_total <= 0 || (desconto && valor > base_total)) {
    Rejeita("1701", desconto ? "Rejeição: desconto sobre subtotal maior que o total dos itens"
                             : "Rejeição: acréscimo sobre subtotal sem itens para rateio");
  }
  std::vector<int64_t> partes(elegiveis.size());
  std::vector<int64_t> fracoes(elegiveis.size());
  int64_t restante = valor;
  for (size_t k = 0; k < elegiveis.size(); ++k) {
    const Item& i = *elegiveis[k];
    int64_t produto = 0;
    if (__builtin_mul_overflow(valor, i.vProd - i.vDesc + i.vOutro, &produto)) {
      Rejeita("1720", "Rejeição: valores fora do limite");
    }
    // Both operands are non-negative, so this is the floor of the share. Example: 100 cents over
    // bases 1000 and 2000 gives parts 33 and 66, fractions 1000 and 2000, and 1 cent left.
    partes[k] = produto / base_total;
    fracoes[k] = produto % base_total;
    restante -= partes[k];
  }
  // The cents left always number fewer than the eligible items, since the fractions sum to
  // restante*base_total. In the example above the single cent goes to the second item, giving 33
  // and 67.
  for (; restante > 0; --restante) {
    size_t maior = 0;
    for (size_t k = 1; k < fracoes.size(); ++k) {
      // Using >= lets the later item win a tie. With three equal bases and 100 cents, the parts
      // are 33, 33 and 34.
      if (fracoes[k] >= fracoes[maior]) maior = k;
    }
    ++partes[maior];
    // Marks the item as served, so no item gets more than one extra cent.
    fracoes[maior] = -1;
  }
  for (size_t k = 0; k < elegiveis.size(); ++k) {
    (desconto ? elegiveis[k]->vRatDesc : elegiveis[k]->vRatAcr) = partes[k];
  }
}

// `documento` lives for the whole call, which keeps every NoXml pointer held in `itens` valid
// while the output is written.
DocumentoEmitido Completa(std::string_view dados, const Configuracao& config,
                          const DadosEmissao& emissao) {
  // UTF-8 validity is checked before parsing, so it gets its own message.
  if (!Utf8Valido(dados)) {
    Rejeita("1999", "Rejeição: XML mal formado: o texto não está em UTF-8");
  }
  std::unique_ptr<DocumentoXml> documento;
  try {
    // DocumentoXml reports parse errors as std::runtime_error with a position; any std::exception
    // here becomes rejection 1999.
    documento = std::make_unique<DocumentoXml>(dados);
  } catch (const std::exception& e) {
    Rejeita("1999", std::string("Rejeição: XML mal formado: ") + e.what());
  }
  const NoXml* raiz = documento->Raiz();
  const NoXml* inf = Filho(raiz, "infCFe");
  // Filho accepts a null node, so `inf` can be looked up before `raiz` is tested.
  if (raiz == nullptr || std::string_view(raiz->name(), raiz->name_size()) != "CFe" ||
      inf == nullptr) {
    Rejeita("1999", "Rejeição: XML mal formado: falta o grupo CFe/infCFe");
  }
  const std::string versao = AtributoDe(inf, "versaoDadosEnt").value_or("");
  bool versao_aceita = false;
  // The version must be one of config.versoes_aceitas, and an empty list refuses all input. The
  // same text is later written as both versao and versaoDadosEnt.
  for (const std::string& v : config.versoes_aceitas) versao_aceita = versao_aceita || v == versao;
  if (!versao_aceita) {
    Rejeita("1210", "Rejeição: versão do leiaute do arquivo de entrada do SAT não é válida");
  }

  // ide
  const NoXml* ide = Filho(inf, "ide");
  if (ide == nullptr) Rejeita("1999", "Rejeição: XML mal formado: falta o grupo ide");
  const std::string cnpj_sh = Texto(ide, "CNPJ");
  // Only length and digits are checked here, not check digits.
  if (cnpj_sh.size() != 14 || !SoDigitos(cnpj_sh)) {
    Rejeita("1223", "Rejeição: CNPJ da Software House inválido");
  }
  const std::string sign_ac = Texto(ide, "signAC");
  // An empty configured CNPJ turns this binding check off.
  if (!config.cnpj_software_house.empty() && cnpj_sh != config.cnpj_software_house) {
    Rejeita("0000", "Vinculação do AC não confere", "06004");
  }
  if (config.verificar_sign_ac && sign_ac != config.sign_ac) {
    Rejeita("0000", "Vinculação do AC não confere", "06004");
  }
  const std::string caixa = Texto(ide, "numeroCaixa");
  // Up to three digits are accepted and later zero-padded to three.
  if (!SoDigitos(caixa) || caixa.size() > 3) Rejeita("1227", "Rejeição: numeroCaixa inválido");

  // emit
  const NoXml* emit = Filho(inf, "emit");
  if (emit == nullptr) Rejeita("1999", "Rejeição: XML mal formado: falta o grupo emit");
  // The digits must match, and the raw text must also be exactly 14 characters, so punctuation is
  // refused. The IE below is compared on digits only, so formatting differences pass.
  if (Digitos(Texto(emit, "CNPJ")) != config.cnpj_emitente || Texto(emit, "CNPJ").size() != 14) {
    Rejeita("1225", "Rejeição: CNPJ do emitente difere do cadastrado no SAT");
  }
  if (Digitos(Texto(emit, "IE")) != Digitos(config.ie_emitente)) {
    Rejeita("1226", "Rejeição: IE do emitente difere da cadastrada no SAT");
  }
  const std::string ind_rat = Texto(emit, "indRatISSQN");
  if (ind_rat != "S" && ind_rat != "N") Rejeita("1229", "Rejeição: indRatISSQN inválido");

  // dest
  const NoXml* dest = Filho(inf, "dest");
  std::string dest_doc;
  std::string dest_tag;
  // CNPJ is tried first and wins when both are given. With no dest group or no document, both
  // strings stay empty and the sale is anonymous.
  for (const char* tag : {"CNPJ", "CPF"}) {
    const std::string valor = Texto(dest, tag);
    if (valor.empty()) continue;
    const size_t tamanho = std::string_view(tag) == "CNPJ" ? 14 : 11;
    if (valor.size() != tamanho || !SoDigitos(valor) || !DocumentoValido(valor)) {
      Rejeita("1230", "Rejeição: CPF/CNPJ do destinatário inválido");
    }
    dest_doc = valor;
    dest_tag = tag;
    break;
  }

  // Items, first pass: product values.
  std::vector<Item> itens;
  // Proximo walks the following siblings with the same name, so only det elements are visited.
  for (const NoXml* det = Filho(inf, "det"); det != nullptr; det = Proximo(det)) {
    Item item;
    item.det = det;
    item.contexto = "Item " + std::to_string(itens.size() + 1) + ": ";
    // nItem must read 1, 2, 3, ... in document order.
    if (AtributoDe(det, "nItem").value_or("") != std::to_string(itens.size() + 1)) {
      Rejeita("1405", "Rejeição: " + item.contexto + "nItem fora de sequência");
    }
    // Checked before the push, so the 501st det is refused.
    if (itens.size() == 500) Rejeita("1403", "Rejeição: número de itens maior que 500");
    item.prod = Filho(det, "prod");
    item.imposto = Filho(det, "imposto");
    if (item.prod == nullptr) Rejeita("1401", "Rejeição: " + item.contexto + "grupo prod não informado");
    if (item.imposto == nullptr) Rejeita("1404", "Rejeição: " + item.contexto + "grupo imposto não informado");
    const bool tem_icms = Filho(item.imposto, "ICMS") != nullptr;
    item.issqn = Filho(item.imposto, "ISSQN") != nullptr;
    if (tem_icms == item.issqn) {
      Rejeita("1404", "Rejeição: " + item.contexto + "informe o grupo ICMS ou o grupo ISSQN");
    }
    const std::string& ctx = item.contexto;
    // cProd, xProd and uCom are only required to be present here; the writing pass copies them as
    // given.
    Obrigatorio(item.prod, "cProd", "1401", ctx);
    Obrigatorio(item.prod, "xProd", "1401", ctx);
    const std::string cfop = Obrigatorio(item.prod, "CFOP", "1401", ctx);
    if (cfop.size() != 4 || !SoDigitos(cfop)) Rejeita("1401", "Rejeição: " + ctx + "CFOP inválido");
    Obrigatorio(item.prod, "uCom", "1401", ctx);
    item.qCom = Decimal(item.prod, "qCom", 4, true, "1401", ctx);
    if (item.qCom == 0) Rejeita("1401", "Rejeição: " + ctx + "qCom inválido");
    item.vUnCom = Decimal(item.prod, "vUnCom", 3, true, "1401", ctx);
    const std::string regra = Obrigatorio(item.prod, "indRegra", "1401", ctx);
    if (regra != "A" && regra != "T") Rejeita("1401", "Rejeição: " + ctx + "indRegra inválido");
    item.truncar = regra == "T";
    item.vDesc = Decimal(item.prod, "vDesc", 2, false, "1401", ctx);
    item.vOutro = Decimal(item.prod, "vOutro", 2, false, "1401", ctx);
    // qCom has four decimals and vUnCom three, so the product has seven; dividing by 10^5 leaves
    // cents. For example, 2.5000 × 1.999 gives 25000*1999 = 49975000, which is 499.75 cents before
    // rounding or truncating.
    item.vProd = Produto(item.qCom, item.vUnCom, 100000, item.truncar);
    // Keeps vProd - vDesc + vOutro >= 0, which Rateia and vItem rely on.
    if (item.vDesc > Soma(item.vProd, item.vOutro)) {
      Rejeita("1402", "Rejeição: " + ctx + "desconto maior que o valor do item");
    }
    itens.push_back(item);
  }
  if (itens.empty()) Rejeita("1400", "Rejeição: CF-e sem itens");

  const NoXml* total = Filho(inf, "total");
  // Both total and DescAcrEntr may be absent; Decimal then reads 0 for the optional fields.
  const NoXml* desc_acr = Filho(total, "DescAcrEntr");
  const int64_t desc_subtot = Decimal(desc_acr, "vDescSubtot", 2, false, "1700", "");
  const int64_t acres_subtot = Decimal(desc_acr, "vAcresSubtot", 2, false, "1700", "");
  if (desc_subtot > 0 && acres_subtot > 0) {
    Rejeita("1700", "Rejeição: desconto e acréscimo sobre subtotal informados juntos");
  }
  int64_t soma_itens = 0, soma_prod = 0, soma_desc = 0, soma_outro = 0;
  for (const Item& i : itens) {
    soma_itens = Soma(soma_itens, i.vProd - i.vDesc + i.vOutro);
    soma_prod = Soma(soma_prod, i.vProd);
    soma_desc = Soma(soma_desc, i.vDesc);
    soma_outro = Soma(soma_outro, i.vOutro);
  }
  // Checked against all items; Rateia checks again against only the eligible ones when ISSQN items
  // are left out.
  if (desc_subtot > soma_itens) {
    Rejeita("1701", "Rejeição: desconto sobre subtotal maior que o total dos itens");
  }
  Rateia(itens, desc_subtot, ind_rat == "S", true);
  Rateia(itens, acres_subtot, ind_rat == "S", false);
  // Example: vProd 10.00, vDesc 1.00 and a subtotal discount share of 0.50 give vItem 8.50.
  for (Item& i : itens) i.vItem = i.vProd - i.vDesc + i.vOutro - i.vRatDesc + i.vRatAcr;
  // Because the shares add up exactly, vcfe equals the sum of all vItem.
  const int64_t vcfe = soma_itens - desc_subtot + acres_subtot;

  // Payments.
  const NoXml* pgto = Filho(inf, "pgto");
  struct Pagamento {
    std::string cMP, cAdmC, cAut;
    int64_t vMP = 0;
  };
  std::vector<Pagamento> pagamentos;
  int64_t soma_mp = 0;
  // cMP must be two digits and vMP is required; cAdmC and cAut are optional and copied as given.
  for (const NoXml* mp = Filho(pgto, "MP"); mp != nullptr; mp = Proximo(mp)) {
    const std::string ctx = "MP " + std::to_string(pagamentos.size() + 1) + ": ";
    Pagamento p;
    p.cMP = Texto(mp, "cMP");
    if (p.cMP.size() != 2 || !SoDigitos(p.cMP)) Rejeita("1711", "Rejeição: " + ctx + "cMP inválido");
    p.vMP = Decimal(mp, "vMP", 2, true, "1711", ctx);
    p.cAdmC = Texto(mp, "cAdmC");
    p.cAut = Texto(mp, "cAut");
    soma_mp = Soma(soma_mp, p.vMP);
    pagamentos.push_back(p);
  }
  if (pagamentos.empty()) Rejeita("1710", "Rejeição: nenhum meio de pagamento informado");
  // The count is checked only after all MP elements have been read.
  if (pagamentos.size() > 10) Rejeita("1710", "Rejeição: mais de 10 meios de pagamento");
  // Overpaying is allowed; the excess becomes vTroco.
  if (soma_mp < vcfe) {
    Rejeita("1712", "Rejeição: valor dos meios de pagamento menor que o valor total do CF-e");
  }

  // Numbers and key.
  const std::string cnf =
      Zeros(static_cast<int64_t>(Espalha(emissao.numero_serie + std::to_string(emissao.ncfe) +
                                         emissao.momento.Texto()) %
                                 1000000),
            6);
  // The key uses the configured issuer CNPJ, which the emit check required to match the input.
  const std::string chave = MontaChave(config.cuf, emissao.momento, config.cnpj_emitente,
                                       emissao.numero_serie, emissao.ncfe, cnf);
  // A 256-byte value seeded from the key, moment, total and buyer document, written in Base64.
  const std::string qrcode = CodificaBase64(
      BytesDeSemente(Espalha(chave + emissao.momento.Texto() + Dinheiro(vcfe) + dest_doc), 256));

  EscritorXml x;
  x.Bruto("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  x.Abre("CFe");
  // versaoSB keeps the digits of config.versao_sb, padded and then cut to six characters.
  x.Abre("infCFe", Atributo("versao", versao) + Atributo("versaoDadosEnt", versao) +
                       Atributo("versaoSB", Zeros(Digitos(config.versao_sb), 6).substr(0, 6)) +
                       Atributo("Id", "CFe" + chave));
  x.Abre("ide");
  x.Campo("cUF", config.cuf);
  x.Campo("cNF", cnf);
  x.Campo("mod", "59");
  x.Campo("nserieSAT", emissao.numero_serie);
  x.Campo("nCFe", Zeros(emissao.ncfe, 6));
  x.Campo("dEmi", emissao.momento.Data());
  x.Campo("hEmi", emissao.momento.Hora());
  // The 44th character of the key is its check digit from DigitoChave.
  x.Campo("cDV", chave.substr(43));
  x.Campo("tpAmb", config.tp_amb);
  x.Campo("CNPJ", cnpj_sh);
  x.Campo("signAC", sign_ac);
  x.Campo("assinaturaQRCODE", qrcode);
  x.Campo("numeroCaixa", Zeros(caixa, 3));
  x.Fecha("ide");

  // AbreEmitente leaves emit open, so the input's IM, cRegTribISSQN and the rating flag can be
  // added before it is closed.
  AbreEmitente(x, config);
  x.CampoSe("IM", Texto(emit, "IM"));
  x.Campo("cRegTrib", config.c_reg_trib);
  x.CampoSe("cRegTribISSQN", Texto(emit, "cRegTribISSQN"));
  x.Campo("indRatISSQN", ind_rat);
  x.Fecha("emit");

  x.Abre("dest");
  if (!dest_doc.empty()) x.Campo(dest_tag, dest_doc);
  x.CampoSe("xNome", Texto(dest, "xNome"));
  x.Fecha("dest");

  if (const NoXml* entrega = Filho(inf, "entrega")) {
    x.Abre("entrega");
    for (const char* tag : {"xLgr", "nro", "xCpl", "xBairro", "xMun", "UF"}) {
      x.CampoSe(tag, Texto(entrega, tag));
    }
    x.Fecha("entrega");
  }

  TotaisImposto icms, issqn;
  for (Item& item : itens) {
    const NoXml* p = item.prod;
    x.Abre("det", Atributo("nItem", AtributoDe(item.det, "nItem").value_or("")));
    x.Abre("prod");
    x.Campo("cProd", Texto(p, "cProd"));
    x.CampoSe("cEAN", Texto(p, "cEAN"));
    x.Campo("xProd", Texto(p, "xProd"));
    x.CampoSe("NCM", Texto(p, "NCM"));
    x.CampoSe("CEST", Texto(p, "CEST"));
    x.Campo("CFOP", Texto(p, "CFOP"));
    x.Campo("uCom", Texto(p, "uCom"));
    x.Campo("qCom", EscreveDecimal(item.qCom, 4));
    // vUnCom is held with three decimals; when the third is 0 it is written with two, so 1990
    // becomes 199 and shows as 1.99.
    x.Campo("vUnCom", item.vUnCom % 10 == 0 ? EscreveDecimal(item.vUnCom / 10, 2)
                                            : EscreveDecimal(item.vUnCom, 3));
    x.Campo("vProd", Dinheiro(item.vProd));
    x.Campo("indRegra", item.truncar ? "T" : "A");
    // Discount, other charges and the shares appear only when positive.
    if (item.vDesc > 0) x.Campo("vDesc", Dinheiro(item.vDesc));
    if (item.vOutro > 0) x.Campo("vOutro", Dinheiro(item.vOutro));
    x.Campo("vItem", Dinheiro(item.vItem));
    if (item.vRatDesc > 0) x.Campo("vRatDesc", Dinheiro(item.vRatDesc));
    if (item.vRatAcr > 0) x.Campo("vRatAcr", Dinheiro(item.vRatAcr));
    for (const NoXml* obs = Filho(p, "obsFiscoDet"); obs != nullptr; obs = Proximo(obs)) {
      x.Abre("obsFiscoDet", Atributo("xCampoDet", AtributoDe(obs, "xCampoDet").value_or("")));
      x.Campo("xTextoDet", Texto(obs, "xTextoDet"));
      x.Fecha("obsFiscoDet");
    }
    x.CampoSe("cANP", Texto(p, "cANP"));
    x.Fecha("prod");
    // Taxes come after prod and use the vItem worked out before the loop.
    EscreveImposto(x, item, icms, issqn);
    x.CampoSe("infAdProd", Texto(item.det, "infAdProd"));
    x.Fecha("det");
  }

  x.Abre("total");
  x.Abre("ICMSTot");
  // ICMSTot carries the PIS and COFINS of ICMS items only, while vProd, vDesc and vOutro sum over
  // all items.
  x.Campo("vICMS", Dinheiro(icms.vICMS));
  x.Campo("vProd", Dinheiro(soma_prod));
  x.Campo("vDesc", Dinheiro(soma_desc));
  x.Campo("vPIS", Dinheiro(icms.vPIS));
  x.Campo("vCOFINS", Dinheiro(icms.vCOFINS));
  x.Campo("vPISST", Dinheiro(icms.vPISST));
  x.Campo("vCOFINSST", Dinheiro(icms.vCOFINSST));
  x.Campo("vOutro", Dinheiro(soma_outro));
  x.Fecha("ICMSTot");
  x.Campo("vCFe", Dinheiro(vcfe));
  bool tem_issqn = false;
  for (const Item& i : itens) tem_issqn = tem_issqn || i.issqn;
  // ISSQNtot appears only when at least one item is ISSQN.
  if (tem_issqn) {
    x.Abre("ISSQNtot");
    x.Campo("vBC", Dinheiro(issqn.vBC));
    x.Campo("vISS", Dinheiro(issqn.vISS));
    x.Campo("vPIS", Dinheiro(issqn.vPIS));
    x.Campo("vCOFINS", Dinheiro(issqn.vCOFINS));
    x.Campo("vPISST", Dinheiro(issqn.vPISST));
    x.Campo("vCOFINSST", Dinheiro(issqn.vCOFINSST));
    x.Fecha("ISSQNtot");
  }
  if (desc_subtot > 0 || acres_subtot > 0) {
    x.Abre("DescAcrEntr");
    if (desc_subtot > 0) x.Campo("vDescSubtot", Dinheiro(desc_subtot));
    if (acres_subtot > 0) x.Campo("vAcresSubtot", Dinheiro(acres_subtot));
    x.Fecha("DescAcrEntr");
  }
  if (Filho(total, "vCFeLei12741")) {
    // Copied from the input as given; an invalid value is refused with 1720.
    x.Campo("vCFeLei12741", Dinheiro(Decimal(total, "vCFeLei12741", 2, false, "1720", "")));
  }
  x.Fecha("total");

  x.Abre("pgto");
  for (const Pagamento& p : pagamentos) {
    x.Abre("MP");
    x.Campo("cMP", p.cMP);
    x.Campo("vMP", Dinheiro(p.vMP));
    x.CampoSe("cAdmC", p.cAdmC);
    x.CampoSe("cAut", p.cAut);
    x.Fecha("MP");
  }
  // Never negative, because payments below vcfe were refused.
  x.Campo("vTroco", Dinheiro(soma_mp - vcfe));
  x.Fecha("pgto");

  const std::string inf_cpl = Texto(Filho(inf, "infAdic"), "infCpl");
  if (!inf_cpl.empty()) {
    x.Abre("infAdic");
    x.Campo("infCpl", inf_cpl);
    x.Fecha("infAdic");
  }
  x.Fecha("infCFe");
  // The signature references the same "CFe"+chave value written as the Id attribute.
  x.Bruto(BlocoAssinatura("CFe" + chave, Espalha(chave)));
  x.Fecha("CFe");

  return DocumentoEmitido{x.Texto(), chave, vcfe, dest_doc, qrcode, emissao.momento};
}

}  // namespace

// Concatenates cUF (2), the year's last two digits (2), month (2), CNPJ (14), model 59 (2), serial
// (9), number (6) and cNF (6) into 43 digits, then appends DigitoChave of them for 44.
std::string MontaChave(const std::string& cuf, const Momento& momento, const std::string& cnpj,
                       const std::string& numero_serie, int64_t ncfe, const std::string& cnf) {
  const std::string corpo = Zeros(cuf, 2) + Zeros(momento.ano % 100, 2) + Zeros(momento.mes, 2) +
                            Zeros(cnpj, 14) + "59" + Zeros(numero_serie, 9) + Zeros(ncfe, 6) +
                            Zeros(cnf, 6);
  return corpo + std::to_string(DigitoChave(corpo));
}

bool DocumentoValido(std::string_view d) {
  if (!SoDigitos(d)) return false;
  if (d.size() == 11) {
    // A string of one repeated digit is refused before any check-digit arithmetic.
    if (d.find_first_not_of(d[0]) == std::string_view::npos) return false;
    // CPF: nine digits weighted 10 down to 2 give the tenth digit, and ten digits weighted 11 down
    // to 2 give the eleventh.
    return DigitosVerificadores(d, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
  }
  if (d.size() == 14) {
    if (d.find_first_not_of(d[0]) == std::string_view::npos) return false;
    // CNPJ: the weights run 5..2 then 9..2 over twelve digits, and 6..2 then 9..2 over thirteen.
    return DigitosVerificadores(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2},
                                {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  }
  return false;
}

// Optional parts of the issuer are skipped when empty; the IE is written as digits only.
void AbreEmitente(EscritorXml& x, const Configuracao& config) {
  x.Abre("emit");
  x.Campo("CNPJ", config.cnpj_emitente);
  x.CampoSe("xNome", config.nome_emitente);
  x.CampoSe("xFant", config.fantasia_emitente);
  x.Abre("enderEmit");
  x.CampoSe("xLgr", config.logradouro);
  x.CampoSe("nro", config.numero);
  x.CampoSe("xCpl", config.complemento);
  x.CampoSe("xBairro", config.bairro);
  x.CampoSe("xMun", config.municipio);
  x.CampoSe("CEP", config.cep);
  x.Fecha("enderEmit");
  x.Campo("IE", Digitos(config.ie_emitente));
}

// Only a Recusa is turned into a Rejeicao; any other exception reaches the caller.
std::variant<DocumentoEmitido, Rejeicao> CompletaVenda(std::string_view dados,
                                                       const Configuracao& config,
                                                       const DadosEmissao& emissao) {
  try {
    return Completa(dados, config, emissao);
  } catch (const Recusa& r) {
    return r.rejeicao;
  }
}

}  // namespace tarvo::emulator
