// The device component: its command frame, session numbers, answer
// decoding, and the documents and files a command's answer produces.
#include "sat/fisc_sat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/arquivos.h"
#include "platform/base64.h"
#include "platform/codepage.h"
#include "platform/erro.h"
#include "platform/relogio.h"
#include "sat/controle_fake.h"

namespace tarvo::sat {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StrEq;
using testing::ThrowsMessage;

// Two 44-digit access keys used as opaque values: kChave belongs to the sale and kChaveCanc to the
// cancellation, whose chCanc names kChave.
const std::string kChave = "35261299999999000191590000012340000015555551";
const std::string kChaveCanc = "35261299999999000191590000012340000025555552";

// An authorised sale as the device returns it, without a declaration.
const std::string kCFeVenda =
    "<CFe><infCFe Id=\"CFe" + kChave +
    "\" versao=\"0.07\" versaoDadosEnt=\"0.07\" versaoSB=\"010000\"><ide><cUF>35</cUF>"
    "<cNF>555555</cNF><mod>59</mod><nserieSAT>000001234</nserieSAT><nCFe>000001</nCFe>"
    "<dEmi>20261209</dEmi><hEmi>140531</hEmi><cDV>1</cDV><tpAmb>2</tpAmb>"
    "<CNPJ>11111111000111</CNPJ><signAC>assinatura</signAC><assinaturaQRCODE>qr"
    "</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>99999999000191</CNPJ>"
    "<xNome>Loja</xNome><IE>111111111111</IE><cRegTrib>1</cRegTrib></emit><dest/>"
    "<total><vCFe>10.00</vCFe></total><pgto><MP><cMP>01</cMP><vMP>10.00</vMP></MP>"
    "<vTroco>0.00</vTroco></pgto></infCFe></CFe>";

// Unlike kCFeVenda, this document already starts with an XML declaration. The cancellation test
// expects XMLOriginal to equal it byte for byte, while the sale test expects a declaration put in
// front of kCFeVenda.
const std::string kCFeCancelamento =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe Id=\"CFe" + kChaveCanc +
    "\" chCanc=\"CFe" + kChave +
    "\" versao=\"0.07\"><dEmi>20261209</dEmi><hEmi>140531</hEmi><ide><cUF>35</cUF>"
    "<cNF>555555</cNF><mod>59</mod><nserieSAT>000001234</nserieSAT><nCFe>000002</nCFe>"
    "<dEmi>20261209</dEmi><hEmi>141000</hEmi><cDV>2</cDV><CNPJ>11111111000111</CNPJ>"
    "<signAC>assinatura</signAC><assinaturaQRCODE>qr</assinaturaQRCODE>"
    "<numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>99999999000191</CNPJ></emit><dest/>"
    "<total><vCFe>10.00</vCFe></total></infCFe></CFeCanc>";

// Carries no declaration, so the sending tests expect the UTF-8 one to be prepended before the
// data reach the library or a handler.
const std::string kDadosVenda = "<CFe><infCFe versaoDadosEnt=\"0.07\"></infCFe></CFe>";

// The levels joined with this platform's separator, as the component joins
// them.
std::string Pasta(std::initializer_list<std::string> niveis) {
  std::string caminho;
  for (const std::string& nivel : niveis) caminho = JuntaCaminho(caminho, nivel);
  return caminho;
}

// Counted from 0, field 0 is the session and field 6 the Base64 document, which the failure cases
// below call "campo 6"; a date-time string and the "CFe"-prefixed key follow. Passing another cfe
// varies only the document.
std::string Venda(int sessao, const std::string& cfe = kCFeVenda) {
  return std::to_string(sessao) + "|06000|0000|Emitido com sucesso + conteudo notas.|||" +
         CodificaBase64(cfe) + "|20261209140531|CFe" + kChave + "|10.00||qr";
}

// Same field layout as Venda, with code 07000 and the cancellation document in field 6.
std::string Cancelamento(int sessao) {
  return std::to_string(sessao) + "|07000|0000|Cupom cancelado com sucesso|||" +
         CodificaBase64(kCFeCancelamento) + "|20261209141000|CFe" + kChaveCanc + "|10.00||qr";
}

// A 10000 answer. Fields 3 and 4 are empty and the SEFAZ test fills them; field 5 is the serial
// read as NSERIE, field 7 the LAN address, and the first "20261209140531" must decode to DH_ATUAL
// 2026-12-09 14:05:31.
std::string Status(int sessao) {
  return std::to_string(sessao) +
         "|10000|Resposta com Sucesso.|||900001234|DHCP|10.0.0.5|00:11:22:33:44:55|255.0.0.0|"
         "10.0.0.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO|1 GB|12 MB|20261209140531|01.00.00|0.07|" +
         kChave + "|" + std::string(44, '0') + "|" + std::string(44, '0') +
         "|20261209140531|20261209130000|20250101000000|20300101000000|0";
}

// A component on the stand-in library, with scripted session numbers (or a
// counter once the script runs out), its log captured, its files under a
// fresh folder.
class FiscSATTest : public testing::Test {
 protected:
  // Members are built in declaration order, so pasta_ and relogio_ exist before sat_ receives
  // them, and the session lambda uses only sessoes_ and contador_, also declared earlier. The
  // folder is named after the running test, so tests never share files.
  FiscSATTest()
      : pasta_(testing::TempDir() + "fisc_sat_" +
               testing::UnitTest::GetInstance()->current_test_info()->name()),
        sat_(relogio_, pasta_, [this] { return ProximaSessao(); }) {
    // Removing and then recreating the folder gives each run an empty folder, even when an earlier
    // run left files behind.
    std::filesystem::remove_all(Caminho(pasta_));
    CriaPasta(pasta_);
    // The activation code "12345678" set here shows up as the code argument in the calls the
    // library records.
    sat_.OnGravarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
    sat_.OnGetcodigoDeAtivacao = [](std::string& chave) { chave = "12345678"; };
    sat_.SetModelo(TFiscSATModelo::satDinamico_stdcall);
    sat_.SetNomeDLL(SAT_FAKE_COMPLETA);
    sat_.Inicializar();
    // Drops the lines Inicializar wrote, so each test sees only the log of its own commands.
    log_.clear();
  }

  // Scripted numbers come first, in order. Once the deque is empty the counter is pre-incremented,
  // so with contador_ at 1000 the first unscripted draw gives 1001 and the next 1002.
  int ProximaSessao() {
    if (sessoes_.empty()) return ++contador_;
    const int n = sessoes_.front();
    sessoes_.pop_front();
    return n;
  }

  // Matches a whole line exactly; a line with extra text before or after does not count.
  bool LogTem(const std::string& linha) const {
    return std::find(log_.begin(), log_.end(), linha) != log_.end();
  }

  std::string pasta_;
  RelogioManual relogio_{EncodeDateTime(2026, 12, 9, 14, 5, 31)};
  std::deque<int> sessoes_;
  // Tests that find contador_ still at 1000 know that no session was drawn.
  int contador_ = 1000;
  std::vector<std::string> log_;
  // Declared last because its constructor takes relogio_ and pasta_, which must already be built.
  TFiscSAT sat_;
};

TEST_F(FiscSATTest, NaoInicializado) {
  // Built without a session source and never passed through Inicializar, so every command is
  // refused with the same message and nothing is left waiting.
  TFiscSAT novo(relogio_, pasta_);
  const std::string mensagem = "FiscSAT não foi inicializado corretamente";
  EXPECT_THAT([&] { novo.ConsultarStatusOperacional(); }, ThrowsMessage<Erro>(StrEq(mensagem)));
  EXPECT_THAT([&] { novo.EnviarDadosVenda(kDadosVenda); }, ThrowsMessage<Erro>(StrEq(mensagem)));
  EXPECT_THAT([&] { novo.ConsultarNumeroSessao(5); }, ThrowsMessage<Erro>(StrEq(mensagem)));
  EXPECT_FALSE(novo.AguardandoResposta());
}

TEST_F(FiscSATTest, ErrosDeParametroAntesDoQuadro) {
  struct Caso {
    std::function<void()> comando;
    std::string mensagem;
  };
  // A value made only of spaces and line breaks counts as not given, just like an empty one.
  const Caso casos[] = {
      {[&] { sat_.EnviarDadosVenda(" \r\n "); }, "Parâmetro: \"dadosVenda\" não informado"},
      {[&] { sat_.CancelarUltimaVenda("  ", "<CFeCanc/>"); }, "Parâmetro: \"chave\" não informado"},
      {[&] { sat_.CancelarUltimaVenda("CFe" + kChave, ""); },
       "Parâmetro: \"dadosCancelamento\" não informado"},
      {[&] { sat_.TesteFimAFim(""); }, "Parâmetro: \"dadosVenda\" não informado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    EXPECT_THAT(c.comando, ThrowsMessage<Erro>(StrEq(c.mensagem)));
  }
  // An empty log and contador_ still at 1000 show that these checks fail before any session is
  // drawn or any line is logged.
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(contador_, 1000);
}

TEST_F(FiscSATTest, OcupadoDuranteUmComando) {
  std::string erro;
  // The handler runs while the command's frame is open, so the nested command meets the busy
  // state, and its message names 1001, the outer command's session. The handler's 06010 answer
  // becomes Resposta once the frame closes.
  sat_.OnEnviarDadosVenda = [&](const std::string&, std::string& resposta) {
    try {
      sat_.ConsultarStatusOperacional();
    } catch (const Erro& e) {
      erro = e.what();
    }
    EXPECT_TRUE(sat_.AguardandoResposta());
    resposta = std::to_string(sat_.numeroSessao()) + "|06010|1999|Rejeição|0|";
  };
  sat_.EnviarDadosVenda(kDadosVenda);
  EXPECT_EQ(erro, "SAT ocupado!\r\nAguardando resposta da sessão 1001");
  EXPECT_FALSE(sat_.AguardandoResposta());
  EXPECT_EQ(sat_.Resposta().codigoDeRetorno(), 6010);
}

TEST_F(FiscSATTest, ErroDaChamadaTerminaOQuadro) {
  int mudancas = 0;
  // Counts both switches of the waiting state: on when the frame opens and off when it closes.
  sat_.OnAguardandoRespostaChange = [&] { ++mudancas; };
  sat_.OnEnviarDadosVenda = [](const std::string&, std::string&) {
    throw Erro("biblioteca caiu");
  };
  EXPECT_THAT([&] { sat_.EnviarDadosVenda(kDadosVenda); },
              ThrowsMessage<Erro>(StrEq("biblioteca caiu")));
  EXPECT_FALSE(sat_.AguardandoResposta());
  // Two changes and nothing waiting show that the frame closed even though the handler threw. The
  // Erro reaches the caller unchanged, Resposta stays empty, and the next command runs normally.
  EXPECT_EQ(mudancas, 2);
  EXPECT_EQ(sat_.Resposta().RetornoStr(), "");
  sat_.OnConsultaStatusOperacional = [&](std::string& r) { r = Status(sat_.numeroSessao()); };
  sat_.ConsultarStatusOperacional();
  EXPECT_EQ(sat_.Resposta().codigoDeRetorno(), 10000);
}

TEST_F(FiscSATTest, CadaComandoSorteiaUmaSessaoNova) {
  // Session 0 is taken like any other number, and the library's default template echoes it back as
  // "0|00000|fake|0|".
  sessoes_ = {0, 777};
  sat_.ConsultarSAT();
  EXPECT_EQ(sat_.numeroSessao(), 0);
  sat_.ConsultarSAT();
  EXPECT_EQ(sat_.numeroSessao(), 777);
  EXPECT_TRUE(LogTem("NumeroSessao: 0 - Comando: ConsultarSAT"));
  EXPECT_TRUE(LogTem("NumeroSessao: 0 - Resposta:0|00000|fake|0|"));
  EXPECT_TRUE(LogTem("NumeroSessao: 777 - Comando: ConsultarSAT"));
}

// The device mixes up a session number reused among its last 100 commands.
TEST_F(FiscSATTest, NuncaRepeteUmaDasUltimasCemSessoes) {
  // Draws 1 to 100 take sessions 1 to 100, so at draw 101 the recent numbers are exactly 1 to 100.
  for (int i = 1; i <= 100; ++i) sessoes_.push_back(i);
  sessoes_.insert(sessoes_.end(), {1, 100, 500, 1});
  std::vector<int> usadas;
  for (int i = 0; i < 102; ++i) {
    sat_.ConsultarSAT();
    usadas.push_back(sat_.numeroSessao());
  }
  // The 101st draw gave 1 and 100 again (both recent): 500 was used. The
  // 102nd gave 1, which is no longer among the last 100.
  EXPECT_EQ(usadas[100], 500);
  EXPECT_EQ(usadas[101], 1);

  // A source stuck on one number still yields distinct sessions.
  TFiscSAT preso(relogio_, pasta_, [] { return 42; });
  preso.SetModelo(TFiscSATModelo::satDinamico_stdcall);
  preso.SetNomeDLL(SAT_FAKE_COMPLETA);
  preso.Inicializar();
  std::set<int> vistas;
  for (int i = 0; i < 5; ++i) {
    preso.ConsultarSAT();
    vistas.insert(preso.numeroSessao());
  }
  EXPECT_EQ(vistas.size(), 5u);
}

TEST_F(FiscSATTest, EventoPodeTrocarASessao) {
  int vista = -1;
  // The handler sees the drawn 1001 and overwrites it. 31337 is then what the command sends, and
  // the library's template echoes it back, so the parsed answer carries it too.
  sat_.OnGetNumeroSessao = [&](int& n) {
    vista = n;
    n = 31337;
  };
  sat_.ConsultarSAT();
  EXPECT_EQ(vista, 1001);
  EXPECT_EQ(sat_.numeroSessao(), 31337);
  EXPECT_EQ(sat_.Resposta().numeroSessao(), 31337);
}

TEST_F(FiscSATTest, SessaoDiferenteSemValidarSoRegistra) {
  // Without ValidarNumeroSessaoResposta a mismatch is only logged with both numbers. The answer is
  // still parsed under the device's 424242 and fills the status.
  sat_.OnConsultaStatusOperacional = [](std::string& r) { r = Status(424242); };
  sat_.ConsultarStatusOperacional();
  EXPECT_TRUE(LogTem("   ERRO: Sessao retornada pelo SAT [424242], diferente da enviada [1001]."));
  EXPECT_EQ(sat_.Resposta().numeroSessao(), 424242);
  EXPECT_EQ(sat_.Status().NSERIE, "900001234");
}

TEST_F(FiscSATTest, SessaoDiferenteComValidarConsultaASessao) {
  sat_.ValidarNumeroSessaoResposta = true;
  sat_.OnEnviarDadosVenda = [](const std::string&, std::string& r) { r = Venda(424242); };
  // The lookup answers with the sale of the session looked up.
  std::vector<std::string> consultadas;
  // The lookup is asked for the sent session, 1001, as text. Answering with a sale of that same
  // session makes the recovered answer match, so Resposta ends at 1001 with the sale document
  // loaded.
  sat_.OnConsultarNumeroSessao = [&](const std::string& n, std::string& r) {
    consultadas.push_back(n);
    r = Venda(std::stoi(n));
  };
  sat_.ConfigArquivos().SalvarCFe = true;
  sat_.EnviarDadosVenda(kDadosVenda);
  EXPECT_THAT(consultadas, ElementsAre("1001"));
  EXPECT_TRUE(LogTem("   Consultando Sessao [1001], tentativa: 1"));
  EXPECT_TRUE(LogTem("   Sessao [1001] recuperada com sucesso"));
  EXPECT_EQ(sat_.Resposta().numeroSessao(), 1001);
  EXPECT_EQ(sat_.CFe().infCFe.ID, kChave);
}

TEST_F(FiscSATTest, SessaoDiferenteComValidarEsgotaAsTentativas) {
  sat_.ValidarNumeroSessaoResposta = true;
  sat_.OnConsultaStatusOperacional = [](std::string& r) { r = Status(424242); };
  // The command and every lookup answer with session 424242, so no attempt can match. The command
  // ends in Erro, and the component is no longer waiting.
  sat_.OnConsultarNumeroSessao = [](const std::string&, std::string& r) { r = Status(424242); };
  EXPECT_THAT([&] { sat_.ConsultarStatusOperacional(); },
              ThrowsMessage<Erro>(
                  StrEq("ERRO: Sessao retornada pelo SAT [424242], diferente da enviada [1002].")));
  EXPECT_FALSE(sat_.AguardandoResposta());

  // A lookup the device cannot answer.
  sat_.OnConsultarNumeroSessao = [this](const std::string&, std::string& r) {
    r = std::to_string(sat_.numeroSessao()) + "|11003|Sessão não existe|0|";
  };
  EXPECT_THAT([&] { sat_.ConsultarStatusOperacional(); },
              ThrowsMessage<Erro>(StrEq("ERRO: SAT nao respondeu a sessao [1003]")));
}

TEST_F(FiscSATTest, Venda6000CarregaOCFeEGravaOArquivo) {
  // With model, year and month separation, the file lands under <folder>/CFe/2026/12/ and its name
  // is the "CFe-" prefix followed by the key.
  sat_.ConfigArquivos().SalvarCFe = true;
  sat_.ConfigArquivos().SepararPorModelo = true;
  sat_.ConfigArquivos().SepararPorAno = true;
  sat_.ConfigArquivos().SetSepararPorMes(true);
  sat_.ConfigArquivos().PrefixoArqCFe = "CFe-";
  sat_.ConfigArquivos().SetPastaCFeVenda(Pasta({pasta_, "#NFC_XML"}));
  std::string enviado;
  sat_.OnEnviarDadosVenda = [&](const std::string& dados, std::string& r) {
    enviado = dados;
    r = Venda(sat_.numeroSessao());
  };
  const std::string resposta = sat_.EnviarDadosVenda(kDadosVenda);
  EXPECT_EQ(resposta, Venda(1001));
  // The handler receives the data with the UTF-8 declaration prepended. The saved file and
  // XMLOriginal hold the device's document with the same declaration added.
  EXPECT_EQ(enviado, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kDadosVenda);

  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kCFeVenda;
  EXPECT_EQ(sat_.CFe().infCFe.ID, kChave);
  EXPECT_EQ(sat_.CFe().ide.nCFe, 1);
  EXPECT_EQ(sat_.CFe().XMLOriginal(), xml);
  const std::string arquivo = Pasta({pasta_, "#NFC_XML", "CFe", "2026", "12", "CFe-" + kChave + ".xml"});
  ASSERT_TRUE(ArquivoExiste(arquivo));
  EXPECT_EQ(LeArquivo(arquivo), xml);
  EXPECT_TRUE(LogTem("  Gravando XML Venda recebido: " + arquivo));
  EXPECT_TRUE(LogTem("  Inicio do Envio"));
  // The test never moves relogio_, so the processing time logged is 0.000 seconds.
  EXPECT_TRUE(LogTem("  Tempo de Processamento: 0.000 segundos"));
}

TEST_F(FiscSATTest, Cancelamento7000CarregaOCFeCanc) {
  // Uses the same separation as the sale test. The document's own declaration is kept, so
  // XMLOriginal and the file both equal kCFeCancelamento with no second declaration.
  sat_.ConfigArquivos().SalvarCFeCanc = true;
  sat_.ConfigArquivos().SepararPorModelo = true;
  sat_.ConfigArquivos().SepararPorAno = true;
  sat_.ConfigArquivos().SetSepararPorMes(true);
  sat_.ConfigArquivos().PrefixoArqCFeCanc = "CancCFe-";
  sat_.ConfigArquivos().SetPastaCFeCancelamento(pasta_);
  std::string chave_enviada;
  sat_.OnCancelarUltimaVenda = [&](const std::string&, std::string& r) {
    r = Cancelamento(sat_.numeroSessao());
  };
  sat_.CancelarUltimaVenda("CFe" + kChave, "<CFeCanc><infCFe chCanc=\"CFe" + kChave +
                                               "\"></infCFe></CFeCanc>");
  EXPECT_EQ(sat_.CFeCanc().infCFe.ID, kChaveCanc);
  EXPECT_EQ(sat_.CFeCanc().XMLOriginal(), kCFeCancelamento);
  const std::string arquivo = Pasta({pasta_, "CFe", "2026", "12", "CancCFe-" + kChaveCanc + ".xml"});
  EXPECT_EQ(LeArquivo(arquivo), kCFeCancelamento);
  EXPECT_TRUE(LogTem("  Gravando XML Cancelamento recebido: " + arquivo));
}

// The lookup of a session that was a cancellation gives the cancellation.
TEST_F(FiscSATTest, ConsultaDeSessaoDeCancelamento) {
  sat_.ConfigArquivos().SalvarCFe = true;
  sat_.ConfigArquivos().SalvarCFeCanc = true;
  sat_.ConfigArquivos().SetPastaCFeVenda(Pasta({pasta_, "vendas"}));
  sat_.ConfigArquivos().SetPastaCFeCancelamento(Pasta({pasta_, "canc"}));
  // No prefix is set, so the cancellation file is named "ADC" plus the key. The sale folder is
  // never created because the answer holds no sale, and CFe stays empty.
  sat_.OnConsultarNumeroSessao = [](const std::string& n, std::string& r) {
    r = Cancelamento(std::stoi(n));
  };
  sat_.ConsultarNumeroSessao(555);
  EXPECT_TRUE(LogTem("   Sessao [555] recuperada com sucesso"));
  EXPECT_EQ(sat_.CFeCanc().infCFe.ID, kChaveCanc);
  EXPECT_EQ(sat_.CFe().infCFe.ID, "");
  EXPECT_TRUE(ArquivoExiste(Pasta({pasta_, "canc", "ADC" + kChaveCanc + ".xml"})));
  EXPECT_FALSE(PastaExiste(Pasta({pasta_, "vendas"})));
}

// Whatever goes wrong with an answer, the previous documents stay.
TEST_F(FiscSATTest, RespostaComFalhaPreservaOsModelos) {
  // A first successful sale, at session 1001, supplies the documents that every case below must
  // leave intact.
  sat_.OnEnviarDadosVenda = [&](const std::string&, std::string& r) {
    r = Venda(sat_.numeroSessao());
  };
  sat_.EnviarDadosVenda(kDadosVenda);
  const cfe::TCFe anterior = sat_.CFe();
  ASSERT_EQ(anterior.infCFe.ID, kChave);

  // Fixed at 1002, the next draw. Later cases draw 1003 onward, so their answers carry a session
  // other than the one sent, which without validation is only logged.
  const std::string sessao = "1002";
  struct Caso {
    std::string resposta;
    std::string erro;  // empty: the command succeeds
  };
  // 06010 and 06098 answers succeed without a document. A 06000 answer fails when field 6 is
  // absent, is not Base64, or decodes to text with no access key. An empty answer, or one with no
  // separators, does not throw.
  const Caso casos[] = {
      {sessao + "|06010|1234|Rejeição: total|0|", ""},
      {sessao + "|06098|0000|SAT em processamento. Tente novamente.|0|", ""},
      {sessao + "|06000|0000|Emitido|||", "Resposta do SAT sem o documento: campo 6 ausente"},
      {sessao + "|06000|0000|Emitido|||***não é base64***|x",
       "Resposta do SAT com documento inválido: campo 6 não está em Base64"},
      {sessao + "|06000|0000|Emitido|||" + CodificaBase64("<nada>texto</nada>") + "|x",
       "Resposta do SAT com documento ilegível: chave de acesso ausente"},
      {sessao + "|06000|0000|Emitido|||" + CodificaBase64("\x01\x02garbage") + "|x",
       "Resposta do SAT com documento ilegível: chave de acesso ausente"},
      {"", ""},
      {"lixo sem separadores", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.resposta);
    sat_.OnEnviarDadosVenda = [&](const std::string&, std::string& r) { r = c.resposta; };
    if (c.erro.empty())
      EXPECT_NO_THROW(sat_.EnviarDadosVenda(kDadosVenda));
    else
      EXPECT_THAT([&] { sat_.EnviarDadosVenda(kDadosVenda); }, ThrowsMessage<Erro>(StrEq(c.erro)));
    // After every case, whether it succeeded or threw Erro, the frame is closed and CFe still
    // matches the first sale in both key and original XML.
    EXPECT_FALSE(sat_.AguardandoResposta());
    EXPECT_EQ(sat_.CFe().infCFe.ID, kChave);
    EXPECT_EQ(sat_.CFe().XMLOriginal(), anterior.XMLOriginal());
  }
}

// The sale is made and in the model even when its file copy cannot be
// written: the failure is logged, not turned into a failed sale.
TEST_F(FiscSATTest, FalhaAoGravarOArquivoNaoDesfazAVenda) {
  // A plain file sits where the sale folder should be, so creating that folder fails, and with it
  // the writing of the copy.
  const std::string arquivo_no_caminho = Pasta({pasta_, "ocupado"});
  GravaArquivo(arquivo_no_caminho, "um arquivo onde deveria haver uma pasta");
  sat_.ConfigArquivos().SalvarCFe = true;
  sat_.ConfigArquivos().SetPastaCFeVenda(arquivo_no_caminho);
  sat_.OnEnviarDadosVenda = [&](const std::string&, std::string& r) {
    r = Venda(sat_.numeroSessao());
  };
  EXPECT_NO_THROW(sat_.EnviarDadosVenda(kDadosVenda));
  EXPECT_EQ(sat_.CFe().infCFe.ID, kChave);
  const std::string esperado =
      "Erro ao gravar o arquivo: " + Pasta({arquivo_no_caminho, "AD" + kChave + ".xml"});
  EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [&](const std::string& linha) {
    return linha.rfind(esperado, 0) == 0;
  })) << testing::PrintToString(log_);
}

// Accented answers sent in UTF-8 arrive intact with code page 65001, and as
// Windows-1252 bytes with 0.
TEST_F(FiscSATTest, PaginaDeCodigoDaResposta) {
  struct Caso {
    uint16_t pagina;
    std::string bytes;
    std::string mensagem;
  };
  const Caso casos[] = {
      {65001, "Rejeição: código inválido", "Rejeição: código inválido"},
      {0, "Rejeição", "RejeiÃ§Ã£o"},
      // Not UTF-8 after all: the bytes are kept as Windows-1252.
      {65001, "Rejei\xE7\xE3o", "Rejeição"},
      // Characters Windows-1252 lacks are lost.
      {65001, "Rejeição €Ω", "Rejeição €?"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    sat_.Config().PaginaDeCodigo = c.pagina;
    // The 08000 answer passes its bytes through AnsiParaUtf8 first. Code page 65001 must undo that
    // step, while page 0 keeps it, so "ç" read as two Windows-1252 characters comes out as "Ã§".
    sat_.OnConsultarSAT = [&](std::string& r) {
      // As the binding hands it over: the library's bytes read as Windows-1252.
      r = std::to_string(sat_.numeroSessao()) + "|08000|" + AnsiParaUtf8(c.bytes) + "|0|";
    };
    sat_.ConsultarSAT();
    EXPECT_EQ(sat_.Resposta().mensagemRetorno(), c.mensagem);
  }
}

TEST_F(FiscSATTest, DadosConvertidosParaUtf8) {
  struct Caso {
    std::string dados;
    std::string enviado;
  };
  // The component adds this declaration with double quotes. A declaration that already says utf-8,
  // even in single quotes, is kept verbatim.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // Byte \xE3 read as Windows-1252 becomes "ã" in UTF-8, whether or not a UTF-8 declaration is
  // present. A windows-1252 declaration is dropped together with the line break after it.
  const Caso casos[] = {
      {"<CFe>Jo\xE3o</CFe>", decl + "<CFe>João</CFe>"},
      {decl + "<CFe>João</CFe>", decl + "<CFe>João</CFe>"},
      {"<?xml version=\"1.0\" encoding='utf-8'?><CFe/>",
       "<?xml version=\"1.0\" encoding='utf-8'?><CFe/>"},
      // Declared UTF-8 but holding Windows-1252 bytes.
      {decl + "<CFe>Jo\xE3o</CFe>", decl + "<CFe>João</CFe>"},
      // Another declaration is replaced, not doubled.
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<CFe>Jo\xE3o</CFe>",
       decl + "<CFe>João</CFe>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.enviado);
    std::string enviado;
    sat_.OnEnviarDadosVenda = [&](const std::string& dados, std::string& r) {
      enviado = dados;
      r = std::to_string(sat_.numeroSessao()) + "|06010|0000|Rejeição|0|";
    };
    sat_.EnviarDadosVenda(c.dados);
    EXPECT_EQ(enviado, c.enviado);
  }
}

TEST_F(FiscSATTest, StatusPreencheStatusERedeEMensagemSEFAZ) {
  std::vector<std::string> sefaz;
  // Fields 3 and 4 of the status answer, set below to 999 and "Aviso SEFAZ", reach this handler as
  // the code and the text.
  sat_.OnMensagemSEFAZ = [&](int codigo, const std::string& m) {
    sefaz.push_back(std::to_string(codigo) + ":" + m);
  };
  sat_.OnConsultaStatusOperacional = [this](std::string& r) {
    r = Status(sat_.numeroSessao());
    // Replaces only the first "|||", which is the pair of empty fields 3 and 4 right after the
    // message.
    r.replace(r.find("|||"), 3, "|999|Aviso SEFAZ|");
  };
  sat_.ConsultarStatusOperacional();
  EXPECT_EQ(sat_.Status().NSERIE, "900001234");
  EXPECT_EQ(sat_.Status().DH_ATUAL, EncodeDateTime(2026, 12, 9, 14, 5, 31));
  EXPECT_EQ(sat_.Rede().lanIP, "10.0.0.5");
  EXPECT_THAT(sefaz, ElementsAre("999:Aviso SEFAZ"));

  // An answer other than 10000 leaves the status as it was.
  sat_.OnConsultaStatusOperacional = [this](std::string& r) {
    // A 10098 answer parses, but it is not 10000, so the fields from the previous answer stay.
    r = std::to_string(sat_.numeroSessao()) + "|10098|SAT em processamento|0|";
  };
  sat_.ConsultarStatusOperacional();
  EXPECT_EQ(sat_.Status().NSERIE, "900001234");

  // DesInicializar resets the status to a default-built TFiscSATStatus and logs that it ran.
  sat_.DesInicializar();
  EXPECT_EQ(sat_.Status(), TFiscSATStatus());
  EXPECT_TRUE(LogTem("FiscSAT.DesInicializado"));
}

TEST_F(FiscSATTest, LogDoComponenteNoArquivo) {
  sat_.ArqLOG = Pasta({pasta_, "sat.log"});
  bool tratar = false;
  // Setting tratado to true tells the component the handler took the line, so only the first DoLog
  // reaches the file.
  sat_.OnGravarLog = [&](const std::string&, bool& tratado) { tratado = tratar; };
  sat_.DoLog("Linha ção");
  tratar = true;
  sat_.DoLog("tratada pelo evento");
  // The line starts with relogio_'s time as "dd/mm/yy hh:mm:ss:zzz - ". Its text is stored as
  // Windows-1252, with "ç" as \xE7 and "ã" as \xE3, and it ends in CRLF.
  EXPECT_EQ(LeArquivo(sat_.ArqLOG), "09/12/26 14:05:31:000 - Linha \xE7\xE3o\r\n");

  // A folder as the log file: every write fails, silently.
  sat_.ArqLOG = pasta_;
  // tratar is reset so the line goes to the file rather than to the handler, and the failed write
  // has to be absorbed inside DoLog.
  tratar = false;
  EXPECT_NO_THROW(sat_.DoLog("perdida"));
}

TEST_F(FiscSATTest, SalvarEnvioGravaOsDadosEnviados) {
  sat_.ConfigArquivos().SalvarEnvio = true;
  sat_.ConfigArquivos().PrefixoArqCFe = "CFe-";
  sat_.ConfigArquivos().SetPastaEnvio(Pasta({pasta_, "env"}));
  sat_.OnEnviarDadosVenda = [&](const std::string&, std::string& r) {
    r = std::to_string(sat_.numeroSessao()) + "|06010|0000|Rejeição|0|";
  };
  sat_.EnviarDadosVenda(kDadosVenda);
  // The sent-data file name is the prefix, the clock's 20261209140531, the session padded to six
  // digits (1001 becomes 001001), then "-env.xml". It is written even though the answer is a
  // rejection.
  const std::string arquivo = Pasta({pasta_, "env", "CFe-20261209140531-001001-env.xml"});
  EXPECT_EQ(LeArquivo(arquivo), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kDadosVenda);
  EXPECT_TRUE(LogTem("  Gravando XML Venda enviado: " + arquivo));
}

// Whatever the device sends in these commands goes through the library.
TEST_F(FiscSATTest, TesteFimAFimEExtrairLogs) {
  // No handler is set for these commands, so each one goes through the library. This second handle
  // changes the answers the component's own handle receives, and "%s" becomes 1001, 1002 and 1003
  // in turn.
  ControleFake fake(SAT_FAKE_COMPLETA);
  fake.DefineResposta("%s|09000|Emitido com sucesso|0||" + CodificaBase64(kCFeVenda) +
                      "|20261209140531|000001|CFe" + kChave);
  sat_.TesteFimAFim(kDadosVenda);
  EXPECT_EQ(sat_.CFe().infCFe.ID, kChave);
  EXPECT_EQ(fake.UltimaChamada(), "TesteFimAFim|1001|12345678|<?xml version=\"1.0\" "
                                  "encoding=\"UTF-8\"?>" + kDadosVenda);

  // Field 5 holds the Base64 log, and LogExtraido returns it decoded.
  fake.DefineResposta("%s|15000|Transferência completa|0||" + CodificaBase64("linha 1\nlinha 2"));
  sat_.ExtrairLogs();
  EXPECT_EQ(sat_.LogExtraido(), "linha 1\nlinha 2");

  fake.DefineResposta("%s|04000|Ativado|0|");
  // The recorded call shows the CNPJ stripped of its dots, slash and dash, the code from
  // OnGetcodigoDeAtivacao, and session 1003 for the third command.
  sat_.AtivarSAT(1, "11.222.333/0001-81", 35);
  EXPECT_EQ(fake.UltimaChamada(), "AtivarSAT|1003|1|12345678|11222333000181|35");
}

TEST_F(FiscSATTest, VersaoDoLayoutLidaDoStatus) {
  TFiscSAT novo(relogio_, pasta_);
  novo.SetModelo(TFiscSATModelo::satDinamico_stdcall);
  novo.SetNomeDLL(SAT_FAKE_COMPLETA);
  // With infCFe_versaoDadosEnt at 0, Inicializar consults the status and takes the layout version
  // from it; Status gives "0.07".
  novo.Config().infCFe_versaoDadosEnt = 0;
  novo.OnConsultaStatusOperacional = [&](std::string& r) { r = Status(novo.numeroSessao()); };
  novo.Inicializar();
  EXPECT_DOUBLE_EQ(novo.Config().infCFe_versaoDadosEnt, 0.07);

  TFiscSAT recusado(relogio_, pasta_);
  recusado.SetModelo(TFiscSATModelo::satDinamico_stdcall);
  recusado.SetNomeDLL(SAT_FAKE_COMPLETA);
  recusado.Config().infCFe_versaoDadosEnt = 0;
  // Any status answer other than 10000 makes Inicializar throw this message.
  recusado.OnConsultaStatusOperacional = [&](std::string& r) {
    r = std::to_string(recusado.numeroSessao()) + "|10099|Erro desconhecido|0|";
  };
  EXPECT_THAT([&] { recusado.Inicializar(); },
              ThrowsMessage<Erro>(StrEq("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional")));
}

TEST_F(FiscSATTest, CancelamentoDerivadoDaVenda) {
  sat_.OnEnviarDadosVenda = [&](const std::string&, std::string& r) {
    r = Venda(sat_.numeroSessao());
  };
  sat_.EnviarDadosVenda(kDadosVenda);
  // CFe is edited in place after the sale. CFe2CFeCanc must carry these edits over, along with
  // chCanc as "CFe" plus the sale key and dEmi as the sale's date alone.
  sat_.CFe().Dest.CNPJCPF = "12345678909";
  sat_.CFe().ide.signAC = "assinatura";
  sat_.CFe().ide.numeroCaixa = 7;
  sat_.CFe2CFeCanc();
  const cfe::TCFeCanc& canc = sat_.CFeCanc();
  EXPECT_EQ(canc.infCFe.chCanc, "CFe" + kChave);
  EXPECT_EQ(canc.infCFe.dEmi(), EncodeDate(2026, 12, 9));
  EXPECT_EQ(canc.ide.signAC, "assinatura");
  EXPECT_EQ(canc.ide.numeroCaixa, 7);
  EXPECT_EQ(canc.Dest.CNPJCPF, "12345678909");

  sat_.OnCancelarUltimaVenda = [&](const std::string&, std::string& r) {
    r = Cancelamento(sat_.numeroSessao());
  };
  // Called without arguments, the cancellation takes its data from the component. The handler's
  // answer then loads the device's cancellation into CFeCanc.
  sat_.CancelarUltimaVenda();
  EXPECT_EQ(sat_.CFeCanc().infCFe.ID, kChaveCanc);
}

TEST(FiscSATConfigTest, NomeDLLEPastas) {
  RelogioManual relogio;
  TFiscSAT sat(relogio, "/opt/tarvo/");
  struct Caso {
    std::string entrada, nome;
  };
  // An empty entry gives "SAT.DLL", and surrounding spaces are trimmed. An entry ending in "\" or
  // "/" is a folder and gets "SAT.DLL" appended; any other name is kept as given.
  const Caso casos[] = {
      {"", "SAT.DLL"},
      {"  c:\\TarvoNFC\\SAT.DLL  ", "c:\\TarvoNFC\\SAT.DLL"},
      {"c:\\TarvoNFC\\", "c:\\TarvoNFC\\SAT.DLL"},
      {"/usr/lib/tarvo/", "/usr/lib/tarvo/SAT.DLL"},
      {"libsatemu.so", "libsatemu.so"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    sat.SetNomeDLL(c.entrada);
    EXPECT_EQ(sat.NomeDLL(), c.nome);
  }

  TFiscSATConfigArquivos& arquivos = sat.ConfigArquivos();
  // The default folders hang off the base given to the constructor, and its trailing "/" is not
  // doubled.
  EXPECT_EQ(arquivos.PastaCFeVenda(), "/opt/tarvo/Vendas");
  EXPECT_EQ(arquivos.PastaCFeCancelamento(), "/opt/tarvo/Cancelamentos");
  EXPECT_EQ(arquivos.PastaEnvio(), "/opt/tarvo/Enviado");
  // Spaces are trimmed, and every trailing separator of either kind is removed.
  arquivos.SetPastaCFeVenda("  C:\\TarvoNFC\\#NFC_XML\\/ ");
  EXPECT_EQ(arquivos.PastaCFeVenda(), "C:\\TarvoNFC\\#NFC_XML");
  // Turning on day separation turns on month separation, and turning month off turns day off, so
  // day never stands without month.
  arquivos.SetSepararPorDia(true);
  EXPECT_TRUE(arquivos.SepararPorMes());
  arquivos.SetSepararPorMes(false);
  EXPECT_FALSE(arquivos.SepararPorDia());

  TFiscSATConfig& config = sat.Config();
  // SetEhUTF8(true) sets page 65001, while SetEhUTF8(false) leaves a page other than 65001, such
  // as 1252, unchanged.
  EXPECT_FALSE(config.EhUTF8());
  config.SetEhUTF8(true);
  EXPECT_EQ(config.PaginaDeCodigo, 65001);
  config.PaginaDeCodigo = 1252;
  config.SetEhUTF8(false);
  EXPECT_EQ(config.PaginaDeCodigo, 1252);
}

TEST(FiscSATConfigTest, CalcPath) {
  // The clock's year, 2027, differs from the documents' 2026, so the last case shows that an empty
  // date falls back to the clock.
  RelogioManual relogio(EncodeDateTime(2027, 3, 4, 10, 0, 0));
  TFiscSAT sat(relogio, "/base/");
  sat.Config().emit_CNPJ = "99.999.999/0001-91";
  const TDateTime dezembro = EncodeDate(2026, 12, 9);
  struct Caso {
    bool cnpj, modelo, ano, mes, dia;
    std::string cnpj_doc;
    TDateTime data;
    std::string esperado;
  };
  // Levels come in the order CNPJ, model, year, month, day. The CNPJ level uses the document's
  // CNPJ when one is given, otherwise emit_CNPJ with its punctuation removed. Month without year
  // writes both as one level ("202612"), and every result ends with a separator.
  const Caso casos[] = {
      {false, false, false, false, false, "", dezembro, "x/"},
      {false, true, true, true, false, "", dezembro, "x/CFe/2026/12/"},
      {true, true, true, true, true, "11111111000111", dezembro, "x/11111111000111/CFe/2026/12/09/"},
      {true, false, false, true, false, "", dezembro, "x/99999999000191/202612/"},
      {false, false, true, false, false, "", TDateTime(), "x/2027/"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    TFiscSATConfigArquivos& a = sat.ConfigArquivos();
    a.SepararPorCNPJ = c.cnpj;
    a.SepararPorModelo = c.modelo;
    a.SepararPorAno = c.ano;
    a.SetSepararPorMes(c.mes);
    a.SetSepararPorDia(c.dia);
    std::string esperado = c.esperado;
    // Expected paths are written with '/' and converted to this platform's separator before the
    // comparison.
    std::replace(esperado.begin(), esperado.end(), '/', kSeparadorPasta);
    EXPECT_EQ(sat.CalcPath("x", c.cnpj_doc, c.data), esperado);
  }
}

}  // namespace
}  // namespace tarvo::sat
