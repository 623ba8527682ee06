// Sale-data and cancellation-request XML for the emulator tests, in the
// form the service sends them.
#ifndef TARVO_TESTS_EMULATOR_AMOSTRAS_H_
#define TARVO_TESTS_EMULATOR_AMOSTRAS_H_

#include <string>
#include <vector>

namespace tarvo::emulator::teste {

// This value goes into <ide><CNPJ> of both the sale and the cancellation request built here.
inline const char kCnpjSoftwareHouse[] = "16716114000172";
inline const char kCnpjEmitente[] = "11222333000181";  // the emulator's default issuer
inline const char kIeEmitente[] = "111111111111";

struct ItemAmostra {
  std::string qCom = "1.0000";
  std::string vUnCom = "10.00";
  std::string indRegra = "A";
  std::string extra_prod;  // vDesc, vOutro...
  std::string icms = "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>";
  std::string pis = "<PIS><PISNT><CST>04</CST></PISNT></PIS>";
  std::string cofins = "<COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS>";
};

struct VendaAmostra {
  std::string versao = "0.08";
  std::string cnpj_emitente = kCnpjEmitente;
  std::string ie = kIeEmitente;
  std::string dest;  // contents of <dest>
  std::vector<ItemAmostra> itens = {ItemAmostra{}};
  std::string total;  // contents of <total>
  std::vector<std::string> pagamentos = {"<MP><cMP>01</cMP><vMP>10.00</vMP></MP>"};

  std::string Xml() const {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"" +
                    versao + "\"><ide><CNPJ>" + kCnpjSoftwareHouse +
                    "</CNPJ><signAC>ASSINATURA-AC</signAC><numeroCaixa>001</numeroCaixa></ide>"
                    "<emit><CNPJ>" + cnpj_emitente + "</CNPJ><IE>" + ie +
                    "</IE><indRatISSQN>N</indRatISSQN></emit>";
    // An empty dest becomes a self-closed element.
    x += dest.empty() ? "<dest/>" : "<dest>" + dest + "</dest>";
    // Items are numbered from 1 in order, and the n-th item gets n as its nItem, its cProd and in
    // its name, so two items give 1 and 2.
    int n = 0;
    for (const ItemAmostra& i : itens) {
      ++n;
      x += "<det nItem=\"" + std::to_string(n) + "\"><prod><cProd>" + std::to_string(n) +
           "</cProd><xProd>PRODUTO " + std::to_string(n) +
           " &amp; CIA</xProd><CFOP>5102</CFOP><uCom>UN</uCom><qCom>" + i.qCom +
           "</qCom><vUnCom>" + i.vUnCom + "</vUnCom><indRegra>" + i.indRegra + "</indRegra>" +
           i.extra_prod + "</prod><imposto>" + i.icms + i.pis + i.cofins + "</imposto></det>";
    }
    // total is inserted as is, so an empty total gives <total></total>.
    x += "<total>" + total + "</total><pgto>";
    for (const std::string& p : pagamentos) x += p;
    x += "</pgto></infCFe></CFe>";
    return x;
  }
};

// The key goes into chCanc unchanged, so callers pass it with its CFe prefix.
inline std::string PedidoCancelamento(const std::string& chave_cfe) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"" + chave_cfe +
         "\"><ide><CNPJ>" + kCnpjSoftwareHouse +
         "</CNPJ><signAC>ASSINATURA-AC</signAC><numeroCaixa>001</numeroCaixa></ide><emit/>"
         "<dest/><total/><infAdic/></infCFe></CFeCanc>";
}

}  // namespace tarvo::emulator::teste

#endif  // TARVO_TESTS_EMULATOR_AMOSTRAS_H_
