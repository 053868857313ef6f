// The computation of an import: the working copy of the source company's
// chart of accounts, the parameter records, the period's balances and the
// rule that turns one parameter record into a line value.
//
// Files of the accounting product (folder CLARUTA, period pp), only read:
//   vkMae.dbf + VKMAEX1.cdx   chart: CODIGO, MARCA, APU_NOM, APU_DAA, APLICA
//   vkNom.dbf + VKNOMX1.cdx   names: NOMBRE, found by Str(APU_NOM,5,0) in the
//                             index's first order
//   VKdaacon.pp               balances: record APU_DAA holds SALDO_ANT,
//                             DEBITOS, CREDITOS of the account
//   VKDAAGVE.pp               its existence says the period is available
//
// Chart copy G_CAMINO + Tempo1.dbf with Tempo1x.cdx (tag "Codigo" on CODIGO):
//   CODIGO C 20 | NOMBRE C 40 | MARCA L 1 | APU_DAA N 5
// rebuilt from the accounts whose APLICA is empty, then open under the
// alias Maestro. Every workstation importing for the same declarant and
// company shares it; while one has it open the others are told to retry.
//
// Parameter table (ParmFor1.dbf .. ParmFor6.dbf, always under the alias
// ParmFor1): ITEM, C1..C18 by position, then FORMULA and VALOR by name. A
// line's record is the first whose trimmed ITEM equals the line's trimmed
// code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbf/workarea.h"
#include "import/formula.h"
#include "xb/runtime.h"

namespace imp {

struct LineParameters {
  std::string item;                       // as stored
  std::array<std::string, kSlots> codes;  // C1..C18 as stored
  std::string formula;                    // as stored
};

// The balance of an account code (0 for a code not in the chart).
using BalanceOf = std::function<double(const std::string& code)>;

// The per-line rule. Empty slots read 0. Without a formula the line takes
// the balance of its last non-empty slot (0 when none); with one, the
// formula over C1..C18. Nothing when the formula is not valid (*error says
// why).
std::optional<double> lineValue(const LineParameters& p, const BalanceOf& balanceOf, std::string* error = nullptr);

// --- parameter records ------------------------------------------------------

LineParameters readParameters(dbf::WorkArea& table);  // the current record
// The record of a line code: the first whose trimmed ITEM equals the trimmed
// code; 0 when none.
std::uint32_t findLineRecord(dbf::WorkArea& table, const std::string& code);
// Appends one record per code, in order, when the table has none.
dbf::Status fillEmptyTable(dbf::WorkArea& table, const std::vector<std::string>& codes);
// Writes the slots and the formula of record recno under a table lock.
dbf::Status writeParameters(dbf::WorkArea& table, std::uint32_t recno, const std::array<std::string, kSlots>& codes,
                            const std::string& formula);
// Stores VALOR of each (record, value) under a table lock.
dbf::Status storeValues(dbf::WorkArea& table, const std::vector<std::pair<std::uint32_t, double>>& values);

// --- the product's files ------------------------------------------------------

// ABREMAESTROCONT: rebuilds the chart copy of the current context and leaves
// it open under Maestro as the current area. False (after a notice) when a
// file could not be used.
bool openChartCopy(xb::Runtime& rt);

// A period's balances, open under the alias daa while it lives.
class PeriodBalances {
 public:
  // Opens CLARUTA + "VKdaacon." + period; check ok() (a notice was shown
  // when it failed).
  PeriodBalances(xb::Runtime& rt, const std::string& period);
  ~PeriodBalances();
  PeriodBalances(const PeriodBalances&) = delete;
  PeriodBalances& operator=(const PeriodBalances&) = delete;
  bool ok() const { return table_ != nullptr; }

  // SALDO_ANT + DEBITOS - CREDITOS of the account whose code is given,
  // found in the chart copy (Maestro); 0 for a code not in the copy or a
  // balance record that does not exist.
  double balanceOf(const std::string& code);

 private:
  xb::Runtime& rt_;
  dbf::WorkArea* table_ = nullptr;
};

// The file names of the period, for checks and messages.
std::string markerFile(xb::Runtime& rt, const std::string& period);   // CLARUTA + "VKDAAGVE." + pp
std::string balanceFile(xb::Runtime& rt, const std::string& period);  // CLARUTA + "VKdaacon." + pp

// PONEVALORES: the value of the line with that code from the open
// ParmFor1 and Maestro for the period CPERIODO, stored in VALOR. 0 when no
// record has the code, or after a notice when the formula or the balance
// file cannot be used (VALOR then stays).
double previewValue(xb::Runtime& rt, const std::string& code);

// --- the import's computation ----------------------------------------------------

struct ComputedLine {
  int line;      // position in the form's line list, 1-based
  double value;  // rounded to thousands
};
// Everything the import computes before it writes into the form: the chart
// copy, the parameter table parmFile (at most lineCount records), each
// formula checked, the balance file opened, every value computed. VALOR is
// stored only once all succeeded. Nothing when the import stops; a notice
// tells why, except where the import stops silently (chart or names table
// missing, no parameter record). progress(i, n) runs after each line.
std::optional<std::vector<ComputedLine>> computeImport(xb::Runtime& rt, const std::string& parmFile,
                                                       const std::string& period, int lineCount,
                                                       const std::function<void(int, int)>& progress = {});

// ABREMAESTROCONT PONEVALORES.
void registerBalances(xb::Runtime& rt);

}  // namespace imp
