// Reading a field of a query: the conversions between the kinds of value a
// column can hold and the kind the caller asks for, with the NULL rules of
// Consulta, and a query over rows already held in memory. Both the ODBC
// backend and test fakes answer through ConsultaMemoria.
#ifndef TARVO_STORAGE_VALOR_H_
#define TARVO_STORAGE_VALOR_H_

#include <string>
#include <string_view>
#include <vector>

#include "storage/banco.h"
#include "storage/mensagens.h"

namespace tarvo::storage {

// NULL gives 0; a text must hold a whole number (or a decimal one, which is
// rounded); a double is rounded. Throws ErroBanco for a text that is not a
// number.
int64_t ValorComoInteiro(const Valor& valor);
// NULL gives ""; numbers in decimal with "." (as FloatSQL); a date-time as
// "dd/mm/yyyy hh:nn:ss", or "dd/mm/yyyy" when its time is midnight.
std::string ValorComoTexto(const Valor& valor);
// NULL gives 0.0. Throws ErroBanco for a text that is not a number.
double ValorComoDouble(const Valor& valor);
// NULL and a blank text give the empty date 0; a text is read by
// LeDataHoraTexto; a number is taken as the day count. Throws ErroBanco for a
// text that is not a date.
TDateTime ValorComoDataHora(const Valor& valor);

// Reads the date-time texts a store may hold: "dd/mm/yyyy" and
// "yyyy-mm-dd", each optionally followed by " hh:mm", " hh:mm:ss" or
// " hh:mm:ss.fff" (a "T" may stand for the blank in the second form).
// False when the text is not one of them or names an impossible date.
bool LeDataHoraTexto(std::string_view texto, TDateTime& saida);

// A query whose result rows are already in memory. Column names are matched
// without regard to case; the first of two equal names wins.
class ConsultaMemoria : public Consulta {
 public:
  ConsultaMemoria(std::vector<std::string> colunas, std::vector<std::vector<Valor>> linhas);

  bool Eof() const override;
  void Proximo() override;
  bool EhNulo(std::string_view campo) const override;
  int64_t ComoInteiro(std::string_view campo) const override;
  std::string ComoTexto(std::string_view campo) const override;
  double ComoDouble(std::string_view campo) const override;
  TDateTime ComoDataHora(std::string_view campo) const override;

  const std::vector<std::string>& colunas() const { return colunas_; }

 private:
  // The field of the current row; throws ErroBanco for an unknown column or
  // when there is no current row.
  const Valor& Campo(std::string_view campo) const;

  std::vector<std::string> colunas_;
  std::vector<std::vector<Valor>> linhas_;
  size_t atual_ = 0;
};

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_VALOR_H_
