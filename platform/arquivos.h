// Files and folders. Paths are UTF-8 text; on Windows they are handed to the
// system's wide interfaces, so accented folder names work on both platforms.
#ifndef TARVO_PLATFORM_ARQUIVOS_H_
#define TARVO_PLATFORM_ARQUIVOS_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvo {

// The folder separator of this platform: '\' on Windows, '/' elsewhere.
extern const char kSeparadorPasta;

// A filesystem path from UTF-8 text, and back.
std::filesystem::path Caminho(std::string_view utf8);
std::string TextoCaminho(const std::filesystem::path& caminho);

// Full path of the running executable.
std::string ExecutavelAtual();
// Folder of the running executable, with its trailing separator.
std::string PastaPrograma();
// The system's library folder (C:\Windows\System32 on Windows, /usr/lib
// elsewhere), without a trailing separator.
std::string PastaSistema();

// `pasta` with a trailing separator ('/' or '\' already there counts).
std::string IncluiSeparador(std::string pasta);
// `pasta` + separator (when missing) + `nome`.
std::string JuntaCaminho(std::string_view pasta, std::string_view nome);

bool PastaExiste(std::string_view pasta);
bool ArquivoExiste(std::string_view arquivo);
// Creates `pasta` with all missing parents; true when it exists afterwards.
// Never throws.
bool CriaPasta(std::string_view pasta);
// Creates `pasta` only when its parent exists (one level); true when it
// exists afterwards. Never throws.
bool CriaPastaUmNivel(std::string_view pasta);

// Whole-file helpers; both throw tarvo::Erro naming the file on failure.
std::string LeArquivo(std::string_view arquivo);
void GravaArquivo(std::string_view arquivo, std::string_view bytes);
// Replaces the file's contents as one step: the bytes go to a new file that
// then takes the old one's place, so a crash leaves the old or the new
// contents, never half of them. Throws tarvo::Erro naming the file.
void SubstituiArquivo(std::string_view arquivo, std::string_view bytes);
// Deletes the file when it exists; never throws.
void ApagaArquivo(std::string_view arquivo) noexcept;
// Appends `bytes` to the file, creating it when missing; false on failure,
// never throws.
bool AcrescentaArquivo(std::string_view arquivo, std::string_view bytes) noexcept;

}  // namespace tarvo

#endif  // TARVO_PLATFORM_ARQUIVOS_H_
