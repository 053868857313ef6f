#include "import/balances.h"

#include <algorithm>

#include "dbf/table.h"
#include "gui/services.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "import/context.h"
#include "tables.h"
#include "xb/lib_format.h"
#include "xb/registry.h"
#include "xb/areas.h"
#include "base/notice.h"

namespace imp {

using xb::Value;
namespace d = detail;

namespace {

constexpr const char* kChartCopy = "Tempo1.dbf";
constexpr const char* kChartIndex = "Tempo1x.cdx";

const dbf::Structure& chartCopyStructure() {
  static const dbf::Structure s = {
      {"CODIGO", 'C', 20, 0}, {"NOMBRE", 'C', 40, 0}, {"MARCA", 'L', 1, 0}, {"APU_DAA", 'N', 5, 0}};
  return s;
}

struct Account {
  std::string code, name;
  bool marca = false;
  double apuDaa = 0;
};

void collisionNotice(const std::string& file) {
  kit::MsgStop("La copia del plan de cuentas " + file + host::cp1252(" está en uso en otra terminal ") +
                   host::cp1252("(importación o parametrización del mismo declarante y empresa).") +
                   "\r\nIntente de nuevo en unos momentos.",
               base::noticeTitle());
}

bool heldElsewhere(const dbf::Status& st) {
  return st.code == dbf::Errc::sharing || st.code == dbf::Errc::lockRefused || st.winCode == 32 || st.winCode == 80 ||
         st.winCode == 183;
}

// The accounts of the company's chart that the copy keeps, in the chart's
// order, with their names. False after a notice.
bool readChart(xb::Runtime& rt, const Context& ctx, std::vector<Account>* out) {
  const std::string mae = ctx.cLaRuta + "vkMae.dbf", nom = ctx.cLaRuta + "vkNom.dbf";
  const std::string maeIndex = ctx.cLaRuta + "VKMAEX1.cdx", nomIndex = ctx.cLaRuta + "VKNOMX1.cdx";
  if (!d::readable(rt, mae, {maeIndex}) || !d::readable(rt, nom, {nomIndex})) return false;
  d::OpenOptions o;
  o.readOnly = true;
  o.bags = {maeIndex};
  dbf::WorkArea* chart = nullptr;
  if (dbf::Status st = d::openTable(rt, "Maestro", mae, o, &chart); !st.ok()) {
    d::fileNotice(st, mae);
    return false;
  }
  o.bags = {nomIndex};
  dbf::WorkArea* names = nullptr;
  if (dbf::Status st = d::openTable(rt, "Nombre", nom, o, &names); !st.ok()) {
    d::closeTable(rt, "Maestro");
    d::fileNotice(st, nom);
    return false;
  }
  for (dbf::Status st = chart->goTop(); st.ok() && !chart->eof(); st = chart->skip()) {
    if (!d::trimmedEmpty(d::text(*chart, "APLICA"))) continue;
    Account a;
    a.code = d::text(*chart, "CODIGO");
    a.marca = d::logical(*chart, "MARCA");
    a.apuDaa = d::number(*chart, "APU_DAA");
    // The name record is the one whose key is the name number as a
    // five-character right-aligned text.
    std::string key = xb::fmt::strNumber(d::number(*chart, "APU_NOM"), 5, 0);
    if (names->seek(dbf::KeyValue::character(key), false).ok() && names->found()) a.name = d::text(*names, "NOMBRE");
    out->push_back(std::move(a));
  }
  d::closeTable(rt, "Nombre");
  d::closeTable(rt, "Maestro");
  return true;
}

// Writes the copy and its index; false after a notice.
bool writeChartCopy(xb::Runtime& rt, const std::string& table, const std::string& index,
                    const std::vector<Account>& accounts) {
  for (const std::string& f : {table, index}) {
    if (!host::fileExists(f)) continue;
    auto p = host::resolve(f);
    if (!p.isOk() || !host::eraseFile(p.value()).isOk()) {
      collisionNotice(table);
      return false;
    }
  }
  if (dbf::Status st = dbf::Table::create(d::hostPath(table), chartCopyStructure()); !st.ok()) {
    if (heldElsewhere(st) || host::fileExists(table))
      collisionNotice(table);
    else
      d::fileNotice(st, table);
    return false;
  }
  d::OpenOptions o;
  o.exclusive = true;
  dbf::WorkArea* copy = nullptr;
  if (dbf::Status st = d::openTable(rt, "Temporal", table, o, &copy); !st.ok()) {
    if (heldElsewhere(st))
      collisionNotice(table);
    else
      d::fileNotice(st, table);
    return false;
  }
  dbf::Status st;
  for (const Account& a : accounts) {
    if (!(st = copy->appendBlank()).ok()) break;
    (void)copy->putString(0, a.code);
    (void)copy->putString(1, a.name);
    (void)copy->putLogical(2, a.marca);
    (void)copy->putNumber(3, a.apuDaa);
  }
  if (st.ok()) {
    dbf::TagOptions tag;
    tag.bagPath = d::hostPath(index);
    tag.name = "Codigo";
    tag.keyText = "CODIGO";
    tag.forText = "!Deleted()";
    st = copy->createTag(std::move(tag));
  }
  d::closeTable(rt, "Temporal");
  if (!st.ok()) {
    if (heldElsewhere(st))
      collisionNotice(table);
    else
      d::fileNotice(st, table);
    return false;
  }
  return true;
}

double balanceOfRecord(dbf::WorkArea& balances, double recno) {
  if (recno < 1 || recno > balances.recCount()) return 0;
  if (!balances.goTo(static_cast<std::uint32_t>(recno)).ok()) return 0;
  return d::number(balances, "SALDO_ANT") + d::number(balances, "DEBITOS") - d::number(balances, "CREDITOS");
}

std::string lineNotice(const std::string& code, const std::string& formula, const std::string& why) {
  return host::cp1252("Renglón ") + rtrimmed(code) + host::cp1252(": la fórmula \"") + trimmed(formula) +
         host::cp1252("\" no es válida (") + why + ").\r\n" +
         host::cp1252("Corríjala en la parametrización de la importación.");
}

}  // namespace

std::optional<double> lineValue(const LineParameters& p, const BalanceOf& balanceOf, std::string* error) {
  SlotValues values{};
  double last = 0;
  for (int i = 0; i < kSlots; ++i) {
    const std::string& code = p.codes[static_cast<std::size_t>(i)];
    if (d::trimmedEmpty(code)) continue;
    last = balanceOf(code);
    values[static_cast<std::size_t>(i)] = last;
  }
  std::string text = trimmed(p.formula);
  if (text.empty()) return last;
  std::optional<Formula> f = Formula::parse(text, error);
  if (!f) return std::nullopt;
  return f->eval(values);
}

LineParameters readParameters(dbf::WorkArea& table) {
  LineParameters p;
  if (table.fieldCount() > 0) p.item = table.getString(0);
  for (int i = 0; i < kSlots && i + 1 < table.fieldCount(); ++i)
    p.codes[static_cast<std::size_t>(i)] = table.getString(i + 1);
  p.formula = d::text(table, "FORMULA");
  return p;
}

std::uint32_t findLineRecord(dbf::WorkArea& table, const std::string& code) {
  const std::string wanted = trimmed(code);
  for (dbf::Status st = table.goTop(); st.ok() && !table.eof(); st = table.skip())
    if (table.fieldCount() > 0 && trimmed(table.getString(0)) == wanted) return table.recno();
  return 0;
}

dbf::Status fillEmptyTable(dbf::WorkArea& table, const std::vector<std::string>& codes) {
  if (table.recCount() > 0) return {};
  for (const std::string& code : codes) {
    if (dbf::Status st = table.appendBlank(); !st.ok()) return st;
    (void)table.putString(0, code);
    if (dbf::Status st = table.unlock(); !st.ok()) return st;
  }
  return table.goTop();
}

dbf::Status writeParameters(dbf::WorkArea& table, std::uint32_t recno, const std::array<std::string, kSlots>& codes,
                            const std::string& formula) {
  if (dbf::Status st = table.lockFile(); !st.ok()) return st;
  dbf::Status st = table.goTo(recno);
  for (int i = 0; st.ok() && i < kSlots && i + 1 < table.fieldCount(); ++i)
    st = table.putString(i + 1, codes[static_cast<std::size_t>(i)]);
  if (st.ok()) {
    int f = table.fieldIndex("FORMULA");
    if (f >= 0) st = table.putString(f, formula);
  }
  dbf::Status unlocked = table.unlock();
  return st.ok() ? unlocked : st;
}

dbf::Status storeValues(dbf::WorkArea& table, const std::vector<std::pair<std::uint32_t, double>>& values) {
  int f = table.fieldIndex("VALOR");
  if (f < 0 || values.empty()) return {};
  if (dbf::Status st = table.lockFile(); !st.ok()) return st;
  dbf::Status st;
  for (const auto& [recno, value] : values) {
    if (!(st = table.goTo(recno)).ok()) break;
    if (!(st = table.putNumber(f, value)).ok()) break;
  }
  dbf::Status unlocked = table.unlock();
  return st.ok() ? unlocked : st;
}

bool openChartCopy(xb::Runtime& rt) {
  Context ctx = currentContext(rt);
  std::vector<Account> accounts;
  if (!readChart(rt, ctx, &accounts)) return false;
  const std::string table = ctx.gCamino + kChartCopy, index = ctx.gCamino + kChartIndex;
  if (!writeChartCopy(rt, table, index, accounts)) return false;
  d::OpenOptions o;
  o.bags = {index};
  dbf::WorkArea* copy = nullptr;
  if (dbf::Status st = d::openTable(rt, "Maestro", table, o, &copy); !st.ok()) {
    if (heldElsewhere(st))
      collisionNotice(table);
    else
      d::fileNotice(st, table);
    return false;
  }
  (void)d::workspace(rt).select(copy->number());
  return true;
}

std::string markerFile(xb::Runtime& rt, const std::string& period) {
  return currentContext(rt).cLaRuta + "VKDAAGVE." + period;
}

std::string balanceFile(xb::Runtime& rt, const std::string& period) {
  return currentContext(rt).cLaRuta + "VKdaacon." + period;
}

PeriodBalances::PeriodBalances(xb::Runtime& rt, const std::string& period) : rt_(rt) {
  const std::string file = balanceFile(rt, period);
  if (!host::fileExists(file)) {
    kit::MsgStop(host::cp1252("No se encuentra el archivo de saldos del período ") + period + " (" + file + ").",
                 "Error......");
    return;
  }
  if (!d::readable(rt, file)) return;
  d::OpenOptions o;
  o.readOnly = true;
  if (dbf::Status st = d::openTable(rt, "daa", file, o, &table_); !st.ok()) {
    table_ = nullptr;
    d::fileNotice(st, file);
  }
}

PeriodBalances::~PeriodBalances() {
  if (table_) d::closeTable(rt_, "daa");
}

double PeriodBalances::balanceOf(const std::string& code) {
  dbf::WorkArea* chart = d::area(rt_, "Maestro");
  if (!table_ || !chart) return 0;
  const std::string wanted = rtrimmed(code);
  if (!chart->seek(dbf::KeyValue::character(wanted), false).ok() || !chart->found()) return 0;
  if (rtrimmed(d::text(*chart, "CODIGO")) != wanted) return 0;
  return balanceOfRecord(*table_, d::number(*chart, "APU_DAA"));
}

double previewValue(xb::Runtime& rt, const std::string& code) {
  dbf::WorkArea* params = d::area(rt, "ParmFor1");
  if (!params) return 0;
  xb::KeepArea keep(rt);
  std::uint32_t recno = findLineRecord(*params, code);
  if (recno == 0) return 0;
  (void)params->goTo(recno);
  LineParameters p = readParameters(*params);
  std::string error;
  if (!formulaAcceptable(p.formula, &error)) {
    kit::MsgStop(lineNotice(code, p.formula, error), base::noticeTitle());
    return 0;
  }
  PeriodBalances balances(rt, currentContext(rt).cPeriodo);
  if (!balances.ok()) return 0;
  double value = lineValue(p, [&](const std::string& c) { return balances.balanceOf(c); }).value_or(0);
  (void)storeValues(*params, {{recno, value}});
  (void)params->goTo(recno);
  return value;
}

std::optional<std::vector<ComputedLine>> computeImport(xb::Runtime& rt, const std::string& parmFile,
                                                       const std::string& period, int lineCount,
                                                       const std::function<void(int, int)>& progress) {
  xb::KeepArea keep(rt);
  // Closes the tables of the import whatever happens.
  struct Closer {
    xb::Runtime& rt;
    ~Closer() {
      d::closeTable(rt, "ParmFor1");
      d::closeTable(rt, "Maestro");
    }
  } closer{rt};

  if (!openChartCopy(rt)) return std::nullopt;
  if (!host::fileExists(parmFile)) {
    kit::MsgStop(host::cp1252("No se encuentra la tabla de parámetros de importación ") + parmFile + ".",
                 base::noticeTitle());
    return std::nullopt;
  }
  dbf::WorkArea* params = nullptr;
  if (dbf::Status st = d::openTable(rt, "ParmFor1", parmFile, {}, &params); !st.ok()) {
    d::fileNotice(st, parmFile);
    return std::nullopt;
  }
  // One parameter record per line: the records past the form's last line
  // belong to no line.
  std::vector<LineParameters> records;
  std::vector<std::uint32_t> recnos;
  for (dbf::Status st = params->goTop(); st.ok() && !params->eof(); st = params->skip()) {
    records.push_back(readParameters(*params));
    recnos.push_back(params->recno());
  }
  if (records.empty()) return std::nullopt;
  const std::size_t walked = std::min<std::size_t>(static_cast<std::size_t>(std::max(lineCount, 0)), records.size());

  // Each line's parameters: the first record with its code, checked before
  // any value is computed.
  std::vector<std::size_t> own(walked);
  for (std::size_t i = 0; i < walked; ++i) {
    const std::string code = trimmed(records[i].item);
    std::size_t j = 0;
    while (trimmed(records[j].item) != code) ++j;  // record i itself has the code
    own[i] = j;
    std::string error;
    if (!formulaAcceptable(records[j].formula, &error)) {
      kit::MsgStop(lineNotice(code, records[j].formula, error), base::noticeTitle());
      return std::nullopt;
    }
  }
  PeriodBalances balances(rt, period);
  if (!balances.ok()) return std::nullopt;

  std::vector<ComputedLine> lines;
  std::vector<std::pair<std::uint32_t, double>> stored;
  for (std::size_t i = 0; i < walked; ++i) {
    const LineParameters& p = records[own[i]];
    double value = lineValue(p, [&](const std::string& c) { return balances.balanceOf(c); }).value_or(0);
    stored.emplace_back(recnos[own[i]], value);
    lines.push_back({static_cast<int>(i) + 1, roundToThousands(value)});
    if (progress) progress(static_cast<int>(i) + 1, static_cast<int>(walked));
  }
  // VALOR only tells the last computed value: another workstation holding
  // the table does not stop the import.
  (void)storeValues(*params, stored);
  return lines;
}

// --- registered entries -----------------------------------------------------------

namespace {

Value fnAbreMaestroCont(xb::Runtime& rt, xb::Args&) {
  xb::Frame frame(rt, "ABREMAESTROCONT");
  return Value::logical(openChartCopy(rt));
}

Value fnPoneValores(xb::Runtime& rt, xb::Args& a) {
  xb::Frame frame(rt, "PONEVALORES");
  return Value::number(previewValue(rt, a.optText(1, "")));
}

const xb::FunctionEntry kBalanceFunctions[] = {
    {"ABREMAESTROCONT", fnAbreMaestroCont},
    {"PONEVALORES", fnPoneValores},
};

}  // namespace

void registerBalances(xb::Runtime& rt) { rt.functions().add(kBalanceFunctions); }

}  // namespace imp
