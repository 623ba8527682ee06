// The mobile point of sale's sale record read from its JSON text: member
// names in any case, the conversions between JSON kinds and field types, the
// zero values of absent and null members, and the conversion errors.
#include "storage/cupom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/mensagens.h"

namespace tarvo::storage {
namespace {

using testing::ThrowsMessage;

// Builds an expected record. Passing {} for nota leaves it absent, which is how a missing or null
// "nota" member reads, and every unlisted field keeps its default-constructed zero value.
TCupom Cupom(std::optional<TNota> nota, AItem itens = {}, APgto pagto = {}) {
  TCupom c;
  c.nota = nota;
  c.itens = std::move(itens);
  c.pagto = std::move(pagto);
  return c;
}

// Only the item number is set, so a comparison also requires every other item field to be at its
// default.
TItem Item(int item) {
  TItem i;
  i.item = item;
  return i;
}

TNota Nota(int cod_cli) {
  TNota n;
  n.cod_cli = cod_cli;
  return n;
}

// The JSON gives modo_emissao and troco as 0, their default values, so Nota(12) and a TPagamento
// with no troco set still compare equal to what is read.
TEST(CupomTest, LeRegistroCompleto) {
  const TCupom c = LeCupom(
      R"({"nota":{"cod_cli":12,"modo_emissao":0},"itens":[{"item":1,"cod_vend":7,"autonum":1}],)"
      R"("pagto":[{"forma":"03","valor":25.9,"tef":1,"band":"B","nsu":"1","autoriza":"2","dc":"C",)"
      R"("parcelas":"2","numcartao":"3","tipocartao":"1","codrede":"5","cnpj":"6","troco":0}]})");
  ASSERT_TRUE(c.nota.has_value());
  EXPECT_EQ(*c.nota, Nota(12));
  TItem item = Item(1);
  item.cod_vend = 7;
  item.autonum = 1;
  EXPECT_EQ(c.itens, AItem{item});
  TPagamento p;
  p.forma = "03";
  p.valor = 25.9;
  p.tef = 1;
  p.band = "B";
  p.nsu = "1";
  p.autoriza = "2";
  p.dc = "C";
  p.parcelas = "2";
  p.numcartao = "3";
  p.tipocartao = "1";
  p.codrede = "5";
  p.cnpj = "6";
  EXPECT_EQ(c.pagto, APgto{p});
}

// Each case reads one JSON text and checks the fields it names.
TEST(CupomTest, RegrasDeLeitura) {
  struct Caso {
    const char* nome;
    const char* json;
    TCupom esperado;
  };
  // Starts each expected payment from a default TPagamento and lets the case set only the fields
  // it names.
  auto pagamento = [](auto preenche) {
    TPagamento p;
    preenche(p);
    return p;
  };
  const Caso casos[] = {
      {"objeto vazio", "{}", TCupom{}},
      {"nomes em qualquer caixa", R"({"Nota":{"COD_CLI":5},"ITENS":[{"Item":2}]})",
       Cupom(Nota(5), {Item(2)})},
      {"membros desconhecidos ignorados", R"({"loja":1,"nota":{"x":[1],"cod_cli":3},"y":{}})",
       Cupom(Nota(3))},
      {"o último de dois nomes iguais vence", R"({"nota":{"cod_cli":1,"COD_CLI":2}})",
       Cupom(Nota(2))},
      {"null deixa o valor zero",
       R"({"nota":null,"itens":null,"pagto":[{"band":null,"valor":null,"tef":null}]})",
       Cupom({}, {}, {TPagamento{}})},
      {"elemento null é um item zerado", R"({"itens":[null,{"item":3}]})",
       Cupom({}, {TItem{}, Item(3)})},
      {"texto vazio continua vazio", R"({"pagto":[{"parcelas":"","forma":"04"}]})",
       Cupom({}, {}, {pagamento([](TPagamento& p) { p.forma = "04"; })})},
      {"número num campo de texto", R"({"pagto":[{"parcelas":3,"tipocartao":2,"nsu":12.5}]})",
       Cupom({}, {}, {pagamento([](TPagamento& p) {
         // Numbers in text fields keep their JSON spelling: 3 becomes "3" and 12.5 becomes "12.5".
         p.parcelas = "3";
         p.tipocartao = "2";
         p.nsu = "12.5";
       })})},
      {"texto com número num campo numérico",
       R"({"nota":{"cod_cli":" 42 "},"pagto":[{"tef":"1","valor":"10.5","troco":"-2"}]})",
       Cupom(Nota(42), {}, {pagamento([](TPagamento& p) {
                // Text in numeric fields is converted, with blanks around it allowed: " 42 " reads
                // as 42 and "-2" as -2.
                p.tef = 1;
                p.valor = 10.5;
                p.troco = -2;
              })})},
      {"inteiro num campo double", R"({"pagto":[{"valor":30}]})",
       Cupom({}, {}, {pagamento([](TPagamento& p) { p.valor = 30; })})},
      {"texto acentuado", R"({"pagto":[{"band":"Crédito Ação"}]})",
       Cupom({}, {}, {pagamento([](TPagamento& p) { p.band = "Crédito Ação"; })})},
  };
  for (const Caso& c : casos) {
    // SCOPED_TRACE puts the case name into any failure, since all cases share one EXPECT.
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(LeCupom(c.json), c.esperado);
  }
}

TEST(CupomTest, ErrosDeConversao) {
  struct Caso {
    const char* json;
    std::string mensagem;
  };
  // Anything that is not one complete JSON object at the top level gives kErroObjetoInvalido. The
  // other messages name the member as spelled in the text, so Nota keeps its capital, and quote
  // the offending value. cod_cli refuses 3000000000, which is past the int limit of 2147483647,
  // and 1.5, which is not whole. "25,9" with a decimal comma is not a number, and an object or an
  // array cannot fill a text field.
  const Caso casos[] = {
      {"", kErroObjetoInvalido},
      {"   ", kErroObjetoInvalido},
      {"não é json", kErroObjetoInvalido},
      {"[1,2]", kErroObjetoInvalido},
      {"\"texto\"", kErroObjetoInvalido},
      {"12", kErroObjetoInvalido},
      {"null", kErroObjetoInvalido},
      {R"({"nota":{"cod_cli":1})", kErroObjetoInvalido},  // cut short
      {R"({"nota":[1]})", "JSON object expected for field nota in JSON [1]"},
      {R"({"Nota":"x"})", "JSON object expected for field Nota in JSON \"x\""},
      {R"({"itens":{"item":1}})", "JSON array expected for field itens in JSON {\"item\":1}"},
      {R"({"pagto":"03"})", "JSON array expected for field pagto in JSON \"03\""},
      {R"({"pagto":[1]})", "JSON object expected for field pagto in JSON 1"},
      {R"({"nota":{"cod_cli":"doze"}})", "Invalid value for field cod_cli in JSON \"doze\""},
      {R"({"nota":{"cod_cli":1.5}})", "Invalid value for field cod_cli in JSON 1.5"},
      {R"({"nota":{"cod_cli":3000000000}})",
       "Invalid value for field cod_cli in JSON 3000000000"},
      {R"({"nota":{"cod_cli":true}})", "Invalid value for field cod_cli in JSON true"},
      {R"({"pagto":[{"valor":"25,9"}]})", "Invalid value for field valor in JSON \"25,9\""},
      {R"({"pagto":[{"band":{"a":1}}]})", "Invalid value for field band in JSON {\"a\":1}"},
      {R"({"pagto":[{"Parcelas":[3]}]})", "Invalid value for field Parcelas in JSON [3]"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.json);
    // ThrowsMessage checks both the ErroConversao type and the exact message text.
    EXPECT_THAT([&] { LeCupom(c.json); }, ThrowsMessage<ErroConversao>(c.mensagem));
  }
}

// AchaItem returns the position in itens of the matching item number, the last one when numbers
// repeat. Items 1, 2, 2 give 2 for item 2 and 0 for item 1; the result is -1 when the number is
// absent or itens is empty.
TEST(CupomTest, AchaItem) {
  const TCupom c = LeCupom(R"({"itens":[{"item":1},{"item":2},{"item":2}]})");
  EXPECT_EQ(c.AchaItem(2), 2);
  EXPECT_EQ(c.AchaItem(1), 0);
  EXPECT_EQ(c.AchaItem(5), -1);
  EXPECT_EQ(TCupom{}.AchaItem(0), -1);
}

}  // namespace
}  // namespace tarvo::storage
