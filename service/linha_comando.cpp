// The command line as a whole: the parser's own texts in Portuguese (help
// layout, usage, the errors it reports), --version, and the subcommands.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "service/comandos.h"
#include "service/compilacao.h"
#include "service/estado.h"


namespace tarvo::service {

namespace {

bool Remove(std::string& texto, std::string_view prefixo, std::string_view sufixo = {}) {
  if (!texto.starts_with(prefixo) || !texto.ends_with(sufixo) ||
      texto.size() < prefixo.size() + sufixo.size()) {
    return false;
  }
  texto = texto.substr(prefixo.size(), texto.size() - prefixo.size() - sufixo.size());
  return true;
}

// The parser's English message, in Portuguese. The parser builds a few
// fixed shapes around option names and values; anything else keeps its text
// after a Portuguese lead.
std::string Traduz(const CLI::Error& e) {
  std::string m = e.what();
  const std::string nome = e.get_name();
  if (nome == "RequiredError") {
    if (m == "A subcommand is required") return "falta o comando";
    if (Remove(m, "", " is required")) return "falta " + m;
    return "faltam argumentos obrigatórios (" + m + ")";
  }
  // Extras found in a subcommand carry the subcommand's name as the error's.
  {
    if (Remove(m, "The following arguments were not expected: ")) {
      return "argumentos não esperados: " + m;
    }
    if (Remove(m, "The following argument was not expected: ")) {
      return "argumento não esperado: " + m;
    }
  }
  if (nome == "ArgumentMismatch") {
    if (const size_t p = m.find(": "); p != std::string::npos && m.ends_with(" missing")) {
      return "falta o valor de " + m.substr(0, p);
    }
    if (const size_t p = m.find(" arguments to "); p != std::string::npos) {
      std::string resto = m.substr(p + 14);
      return "número de valores errado para " + resto.substr(0, resto.find(','));
    }
  }
  if (nome == "ConversionError") {
    if (Remove(m, "Could not convert: ")) return "valor inválido: " + m;
    if (Remove(m, "The value ")) {
      if (const size_t p = m.find(" is not an allowed value for "); p != std::string::npos) {
        return "valor não permitido para " + m.substr(p + 29) + ": " + m.substr(0, p);
      }
    }
    return "valor inválido (" + m + ")";
  }
  if (nome == "ValidationError") return m;  // our validators speak Portuguese
  if (nome == "ExcludesError") {
    if (const size_t p = m.find(" excludes "); p != std::string::npos) {
      return m.substr(0, p) + " não pode ser usado com " + m.substr(p + 10);
    }
  }
  if (nome == "RequiresError") {
    if (const size_t p = m.find(" requires "); p != std::string::npos) {
      return m.substr(0, p) + " exige " + m.substr(p + 10);
    }
  }
  return "argumentos inválidos (" + m + ")";
}

// The code points of a UTF-8 text, which is how wide a terminal shows it.
size_t Largura(std::string_view texto) {
  size_t n = 0;
  for (char c : texto) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The parser's help layout with the option column padded by characters
// rather than bytes, so accented labels keep the descriptions aligned.
class FormatadorUtf8 final : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    const std::string nome = "  " + make_option_name(opt, is_positional) + make_option_opts(opt);
    const std::string descricao = make_option_desc(opt);
    const size_t largura = get_column_width();
    std::string saida = nome;
    const size_t usado = Largura(nome);
    if (!descricao.empty()) {
      if (usado >= largura) {
        saida += "\n" + std::string(largura, ' ');
      } else {
        saida += std::string(largura - usado, ' ');
      }
      for (char c : descricao) {
        saida += c;
        if (c == '\n') saida += std::string(largura, ' ');
      }
    }
    return saida + "\n";
  }
};

// Puts the Portuguese texts on `app` before any subcommand is added, so the
// subcommands inherit them (help flag, option group, subcommand group,
// failure message and the shared formatter).
void EmPortugues(CLI::App& app) {
  app.option_defaults()->group("Opções");
  app.set_help_flag("-h,--help", "Mostra esta ajuda e sai");
  app.group("Comandos");
  app.failure_message(MensagemFalha);
  auto formatador = std::make_shared<FormatadorUtf8>();
  app.formatter(formatador);
  const std::pair<const char*, const char*> rotulos[] = {
      {"Usage", "Uso"},
      {"OPTIONS", "OPÇÕES"},
      {"SUBCOMMAND", "COMANDO"},
      {"SUBCOMMANDS", "COMANDOS"},
      {"Positionals", "Argumentos"},
      {"REQUIRED", "OBRIGATÓRIO"},
      {"Needs", "Exige"},
      {"Excludes", "Exclui"},
      {"Env", "Variável"},
      {"TEXT", "TEXTO"},
      {"INT", "N"},
      {"UINT", "N"},
      {"FLOAT", "N"},
      {"INT:N>0", "N"},
      {"TEXT:DIR", "PASTA"},
      {"TEXT:FPCER", "F|P|C|E|R"},
      {"TEXT:VXSC", "V|X|S|C"},
  };
  for (const auto& [chave, valor] : rotulos) formatador->label(chave, valor);
}

// A subcommand makes its help flag before it copies its parent's option
// defaults, so the flag's group is set again on every subcommand.
void AgrupaAjuda(CLI::App& app) {
  if (CLI::Option* ajuda = app.get_help_ptr(); ajuda != nullptr) ajuda->group("Opções");
  for (CLI::App* sub : app.get_subcommands({})) AgrupaAjuda(*sub);
}

}  // namespace

std::string TextoVersao() {
  return fmt::format("TarvoSat {} (versão do serviço {}), compilação {}, {}", TARVO_VERSAO_PROJETO,
                     kVersaoServico, TARVO_COMPILACAO, TARVO_SISTEMA);
}

CLI::Validator PastaExistente() {
  return CLI::Validator(
      [](std::string& valor) -> std::string {
        std::error_code ec;
        if (std::filesystem::is_directory(Caminho(valor), ec)) return {};
        return "pasta não encontrada: " + valor;
      },
      "DIR", "PastaExistente");
}

std::string MensagemFalha(const CLI::App* app, const CLI::Error& e) {
  return "tarvosat: " + Traduz(e) + "\nUse --help para ver as opções.\n";
}

void MontaLinhaComando(CLI::App& app) {
  EmPortugues(app);
  app.set_version_flag("--version", TextoVersao(), "Mostra a versão do serviço e da compilação");
  app.require_subcommand(1);
  RegistraComandosServico(app);
  RegistraComandosCfe(app);
  RegistraComandosSat(app);
  RegistraComandosFila(app);
  RegistraComandosStatus(app);
  RegistraComandosBanco(app);
  AgrupaAjuda(app);
}

}  // namespace tarvo::service
