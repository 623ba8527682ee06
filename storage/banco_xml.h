// The half-yearly XML archive: a database of its own per half-year
// ("BancoXML_2026_01", "BancoXML_2026_07") holding the authorised CF-e and
// cancellation documents of the mobile point of sale's sales, reached from
// the store connection (three-part names on SQL Server; on SQLite a file of
// the root folder's "BancoDados" folder attached under the archive's name).
// The archive in use is always the one of the clock's current half-year.
//
// Every operation takes the open store connection, the clock and the log
// sink for the length of the call only.
#ifndef TARVO_STORAGE_BANCO_XML_H_
#define TARVO_STORAGE_BANCO_XML_H_

#include <string>

#include "platform/data_hora.h"
#include "platform/relogio.h"
#include "storage/banco.h"
#include "storage/registro.h"

namespace tarvo::storage {

// Timeout of the table script, in seconds.
inline constexpr int kTimeoutScriptBancoXml = 120;

// "BancoXML_" + the clock's year + "_01" (January to June) or "_07".
std::string NomeBancoXml(const Relogio& relogio);

// The folder of the archive files: the root folder's "BancoDados", with its
// trailing separator.
std::string PastaBancoXml(const std::string& pasta_raiz);

// Creates the database `Name` with its files in `Folder` unless it exists;
// the folder gets its trailing separator and is created (one level) when
// missing. Returns true. Throws ErroBanco("Erro ao criar banco de dados" +
// CR + the server's message) when the server refuses.
bool CriaBancoDados(Banco& banco, const std::string& Name, std::string Folder);

// Makes sure the archive of the current half-year and its three tables
// exist, then sets DataVerificacaoXml to today. Logs "Criando BancoXml " and
// the name; a failing table script is logged (its message alone) and does
// not stop it. Throws what CriaBancoDados throws, leaving DataVerificacaoXml
// as it was so that the next check tries again.
void VerificaCriaBancoXml(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                          const std::string& pasta_raiz, TDateTime& DataVerificacaoXml);

// Inserts or updates the nfe_documento row of sale Cupom and emission mode
// iTipoEmis in the current archive. A new row takes the clock's time as
// data_emissao, sDig and sChave; an existing row keeps those and its
// cod_vnd_nota. Both get nf_modelo "59", protocolo_aut, documento_xml (every
// "UTF-8" relabelled "UTF-16"), flg_enviada = Sts, chk_exportado "F", and
// modo_emissao / tempo_transmissao when above 0. A refused write is logged
// (its message alone) and still returns true. Throws ErroBanco when the
// row cannot be looked up (no archive database or table).
bool GravaDocNfc(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                 const std::string& pasta_raiz, int Cupom, const std::string& sChave,
                 const std::string& sXml, const std::string& Sts, const std::string& sProt,
                 const std::string& sDig, int iTipoEmis, int iTempoTransm);

// Inserts or updates the nfe_cancelada row of sale Cupom in the current
// archive: a new row takes the clock's time as data_cancel; both get
// protocolo_canc, documento_xml (relabelled as above), nf_chave and
// chk_exportado "F". Modelo is not stored (nf_modelo and nf_numero stay
// null). Refusals and errors as GravaDocNfc.
bool GravaDocNfcCancelada(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                          const std::string& pasta_raiz, int Cupom, int Modelo,
                          const std::string& sChave, const std::string& sXml,
                          const std::string& sProt);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_BANCO_XML_H_
