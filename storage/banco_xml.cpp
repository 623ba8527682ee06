#include "storage/banco_xml.h"

#include <fmt/core.h>

#include "platform/arquivos.h"
#include "storage/dialeto.h"
#include "storage/mensagens.h"
#include "storage/sql.h"

namespace tarvo::storage {

namespace {

std::string TrocaTodos(std::string texto, std::string_view de, std::string_view para) {
  for (size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size())) {
    texto.replace(p, de.size(), para);
  }
  return texto;
}

// The archive's xml columns take Unicode text, whose declaration must not
// name UTF-8.
std::string XmlParaArquivo(const std::string& xml) { return TrocaTodos(xml, "UTF-8", "UTF-16"); }

void GravaLog(const GravaLogFn& log, std::string_view texto) {
  if (log) log(texto);
}

// On SQLite the archive is a file attached to the connection. The attachment
// lasts as long as the connection object, and the service may replace that
// object after a failed reconnection: attach the current half-year's file
// again when it exists (an attachment already made is not repeated). A
// missing file is left to the look-up, which then reports the missing table
// as SQL Server reports a missing database.
void AnexaBancoXml(Banco& banco, const std::string& nome, const std::string& pasta_raiz) {
  if (banco.motor() != Motor::Sqlite) return;
  const std::string pasta = PastaBancoXml(pasta_raiz);
  if (!ArquivoExiste(ArquivoBancoSqlite(nome, pasta))) return;
  banco.Executar(SqlCriaBancoDados(Motor::Sqlite, nome, pasta));
}

// True when `tabela` of the archive has a row matching the condition.
// Throws ErroBanco when the archive or its table is missing.
bool TemLinha(Banco& banco, const std::string& tabela, const std::string& condicao) {
  return !banco.Consultar("select cod_vnd_nota from " + tabela + " where " + condicao)->Eof();
}

// Writes the row; a refusal is logged by its message alone.
void Grava(Banco& banco, const GravaLogFn& log, const std::string& tabela, const Campos& chave,
           const Campos& valores) {
  try {
    banco.GravarLinha(tabela, chave, valores);
  } catch (const ErroBanco& e) {
    GravaLog(log, e.what());
  }
}

}  // namespace

std::string NomeBancoXml(const Relogio& relogio) {
  const PartesDataHora agora = DecodeDateTime(relogio.Agora());
  return fmt::format("BancoXML_{}_{:02d}", agora.ano, agora.mes >= 7 ? 7 : 1);
}

std::string PastaBancoXml(const std::string& pasta_raiz) {
  return IncluiSeparador(JuntaCaminho(pasta_raiz, "BancoDados"));
}

bool CriaBancoDados(Banco& banco, const std::string& Name, std::string Folder) {
  Folder = IncluiSeparador(std::move(Folder));
  if (!PastaExiste(Folder)) CriaPastaUmNivel(Folder);
  // The store connection never creates an SQLite file (a mistyped store name
  // must not become an empty database), so ATTACH cannot make the archive's
  // file: it is made here, empty, which SQLite takes as an empty database.
  if (banco.motor() == Motor::Sqlite && PastaExiste(Folder)) {
    const std::string arquivo = ArquivoBancoSqlite(Name, Folder);
    if (!ArquivoExiste(arquivo)) {
      try {
        GravaArquivo(arquivo, "");
      } catch (const std::exception&) {
        // ATTACH then reports the file it cannot open.
      }
    }
  }
  try {
    banco.Executar(SqlCriaBancoDados(banco.motor(), Name, Folder));
  } catch (const ErroBanco& e) {
    throw ErroBanco(fmt::format(kErroCriarBancoDados, e.what()), e.detalhe());
  }
  return true;
}

void VerificaCriaBancoXml(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                          const std::string& pasta_raiz, TDateTime& DataVerificacaoXml) {
  const std::string nome = NomeBancoXml(relogio);
  GravaLog(log, "Criando BancoXml " + nome);
  CriaBancoDados(banco, nome, PastaBancoXml(pasta_raiz));
  try {
    banco.ExecutarScript(TrocaTodos(ScriptTabelasBancoXml(banco.motor()), kMarcaBancoDados, nome),
                         kTimeoutScriptBancoXml);
  } catch (const ErroBanco& e) {
    GravaLog(log, e.what());
  }
  DataVerificacaoXml = DateOf(relogio.Agora());
}

bool GravaDocNfc(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                 const std::string& pasta_raiz, int Cupom, const std::string& sChave,
                 const std::string& sXml, const std::string& Sts, const std::string& sProt,
                 const std::string& sDig, int iTipoEmis, int iTempoTransm) {
  const std::string xml = XmlParaArquivo(sXml);
  const std::string nome = NomeBancoXml(relogio);
  AnexaBancoXml(banco, nome, pasta_raiz);
  const std::string tabela = NomeTabelaBanco(banco.motor(), nome, "nfe_documento");
  const bool existe = TemLinha(banco, tabela,
                               "cod_vnd_nota = " + IntSQL(Cupom) +
                                   " and modo_emissao = " + IntSQL(iTipoEmis));

  Campos valores;
  if (!existe) {
    valores = {{"cod_vnd_nota", int64_t{Cupom}},
               {"data_emissao", relogio.Agora()},
               {"digest_value", sDig},
               {"nf_chave", sChave}};
  }
  valores.emplace_back("nf_modelo", std::string("59"));
  valores.emplace_back("protocolo_aut", sProt);
  valores.emplace_back("documento_xml", xml);
  valores.emplace_back("flg_enviada", Sts);
  valores.emplace_back("chk_exportado", std::string("F"));
  if (iTipoEmis > 0) valores.emplace_back("modo_emissao", int64_t{iTipoEmis});
  if (iTempoTransm > 0) valores.emplace_back("tempo_transmissao", int64_t{iTempoTransm});

  Campos chave;
  if (existe) chave = {{"cod_vnd_nota", int64_t{Cupom}}, {"modo_emissao", int64_t{iTipoEmis}}};
  Grava(banco, log, tabela, chave, valores);
  return true;
}

bool GravaDocNfcCancelada(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                          const std::string& pasta_raiz, int Cupom, int /*Modelo*/,
                          const std::string& sChave, const std::string& sXml,
                          const std::string& sProt) {
  const std::string xml = XmlParaArquivo(sXml);
  const std::string nome = NomeBancoXml(relogio);
  AnexaBancoXml(banco, nome, pasta_raiz);
  const std::string tabela = NomeTabelaBanco(banco.motor(), nome, "nfe_cancelada");
  const bool existe = TemLinha(banco, tabela, "cod_vnd_nota = " + IntSQL(Cupom));

  Campos valores;
  if (!existe) {
    valores = {{"cod_vnd_nota", int64_t{Cupom}}, {"data_cancel", relogio.Agora()}};
  }
  valores.emplace_back("protocolo_canc", sProt);
  valores.emplace_back("documento_xml", xml);
  valores.emplace_back("nf_chave", sChave);
  valores.emplace_back("chk_exportado", std::string("F"));

  Campos chave;
  if (existe) chave = {{"cod_vnd_nota", int64_t{Cupom}}};
  Grava(banco, log, tabela, chave, valores);
  return true;
}

}  // namespace tarvo::storage
