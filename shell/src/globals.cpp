/*
 * Creates every program-wide variable in a fixed order from the default tables below, evaluating
 * each xBase default once; entries without a default are filled by special cases in
 * createProgramWideVariables (records, the open-table registry, installation tests, native
 * blocks). The printer parameters are declared with defaults, then given the desktop's default
 * printer, then overwritten from DrnParam.mem, or written to it on the first start; only after
 * that are cPictDian and the margins derived. printerParameterNames and programWideNames rebuild
 * the same creation order, so the .mem functions and __MVSAVE see the same names.
 */
#include "shell/globals.h"

#include <cstdio>
#include <string>

#include "base/opener.h"
#include "forms/registry.h"
#include "gui/browse_object.h"
#include "gui/gdi.h"
#include "gui/services.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/services.h"
#include "shell/hooks.h"
#include "shell/memfile.h"
#include "shell/settings.h"
#include "ui/record.h"
#include "xb/lib.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "xb/vars.h"
#include "base/notice.h"
#include "host/blanks.h"

namespace shell {
namespace {

using xb::Value;

// Program-wide variables with a plain default, by step of creation. The
// defaults are xBase expressions of our own, evaluated once.
struct Default {
  // The variable name, used as written; the runtime decides how case is compared.
  const char* name;
  // The default as xBase source, or null for a variable that createFrom skips and a special case
  // declares.
  const char* init;
};

// The order of these entries is the order of creation and of programWideNames.
const Default kFirstVariables[] = {
    {"oDlgMsg1", ".F."},
    {"oDlgMsg2", ".F."},
    {"oApEjec", nullptr},  // record {nLinEjec}
    {"oWin", ".F."},
    {"USERTERMIN", ".F."},
    {"oBrush", ".F."},
    {"_FORM", "{\"EXT\"}"},
    {"INDICES", nullptr},  // the open-table registry, these four
    {"ULT_REC", nullptr},
    {"ULT_IND", nullptr},
    {"ABIERTA", nullptr},
    {"_ME", "NIL"},
    {"AnioFiscRt", "\"2010\""},
    {"AnioFiscIv", "\"2011\""},
    {"LHAYQUADRANT", nullptr},  // installation test
    {"LHAYCONTABLE", nullptr},
};

const Default kImportContext[] = {
    {"cEmpresa", "Space(30)"},  {"cElPath", "Space(20)"}, {"cPathOrigen", "Space(20)"}, {"cPrograma", "Space(25)"},
    {"G_CAMINO", "\"\""},       {"cLaRuta", "\"\""},      {"cPathEmpr", "\"\""},        {"cPeriodo", "\"00\""},
    {"cLaCarpeta", "Space(8)"}, {"lPriVez", ".T."},
};

// The printer parameters: these, then the top and the left correction of
// each form's margin slot (registry order, all tops first), then the
// thousands separators.
const Default kPrinterParameters[] = {
    {"lParmImpNr", "\"\""}, {"lParmLaser", "1"}, {"lParmNegra", ".F."}, {"lParmFuent", "\"COURIER NEW\""}};
// Created after every form's margin corrections, so lParmSepDc is the last printer parameter.
const Default kPrinterParametersAfterMargins[] = {{"lParmSepDc", ".F."}};
// Evaluated as an expression, like the other defaults, once for each top and each left correction.
constexpr const char* kNoCorrection = "0.00";

const Default kOutputVariables[] = {
    {"_FIN", nullptr},
    {"B_TXT", "\"\""},
    {"IMPRE", ".F."},
    {"DISCO", ".T."},
    {"MAR_IZQ", nullptr},
    {"MARIZQ", nullptr},
    {"ANCHO", "0"},
    {"aCodigos", "{}"},
    {"_PADC", nullptr},
    {"_ORDEN", "\"tipo_comp+COMPROBA\""},
    {"_PADL", nullptr},
    {"_PADR", nullptr},
    {"cDirTmpImpr", "\"TEMP\\\""},
    {"SAL_DSK", "\"\""},
};

const Default kLastVariables[] = {
    {"oInfBmp", nullptr},
    {"NETER", ".F."},
    {"oFontLbx", nullptr},
};

// cPictDian without separators; deriveMargins picks the other picture when lParmSepDc is true.
constexpr const char* kPictPlain = "############";
constexpr const char* kPictSeparated = "###,###,###,###";
// Margins in millimetres to centimetres, plus the printable-area offset of
// the NT family of Windows, which is the only one this program runs on.
constexpr double kTopOffset = 10;
// Worked example: a top correction of 5 mm gives (5 + 10) / 10 = 1.50 cm, and a left correction of
// 0 gives (0 + 4) / 10 = 0.40 cm.
constexpr double kLeftOffset = 4;

// A null default declares nothing, so the special cases must declare those variables themselves.
void createFrom(xb::Runtime& rt, const Default& d) {
  if (d.init) rt.declarePublic(d.name, rt.evalText(d.init));
}

template <std::size_t N>
void createAll(xb::Runtime& rt, const Default (&table)[N]) {
  for (const Default& d : table) createFrom(rt, d);
}

// True only when both files exist.
bool both(const char* a, const char* b) { return host::fileExists(a) && host::fileExists(b); }

// The first character of argument i; a space when the argument is missing, not text or empty.
std::string fillOf(const std::vector<Value>& args, std::size_t i) {
  if (args.size() > i && args[i].isText() && !args[i].asText().empty()) return args[i].asText().substr(0, 1);
  return " ";
}

// _PADC/_PADL/_PADR: fills before, around or after the text; a fill count
// with a fraction is cut, and zero or less gives no fill.
enum class Pad { Centre, Left, Right };

// Worked example: _PADL("ab", 5, "*") has room 3 and gives "***ab"; _PADC("ab", 7) has room 5,
// halved to 2.5 and cut to 2, and gives "  ab", with fill only before the text.
Value padBlock(xb::Runtime&, std::vector<Value>& args, Pad how) {
  std::string text = !args.empty() && args[0].isText() ? args[0].asText() : std::string();
  double len = args.size() > 1 && args[1].isNumber() ? args[1].asNumber() : 0;
  double room = len - static_cast<double>(text.size());
  if (how == Pad::Centre) room /= 2;
  long long n = room > 0 ? static_cast<long long>(room) : 0;
  std::string fill;
  for (long long i = 0; i < n; ++i) fill += fillOf(args, 2);
  return Value::text(how == Pad::Right ? text + fill : fill + text);
}

// Reads a member by sending its upper-cased name to the record; gives an empty value when the
// variable is missing or is not an object.
Value recordMember(xb::Runtime& rt, const char* record, const char* member) {
  Value* r = rt.findVariable(record);
  if (!r || !r->isObject()) return {};
  std::vector<Value> none;
  return r->asObject()->send(rt, xb::upperName(member), none);
}

// The setter message is the member name with a leading underscore; nothing happens when the
// variable is missing or is not an object.
void setRecordMember(xb::Runtime& rt, const char* record, const char* member, Value v) {
  Value* r = rt.findVariable(record);
  if (!r || !r->isObject()) return;
  std::vector<Value> args{std::move(v)};
  r->asObject()->send(rt, "_" + xb::upperName(member), args);
}

// MAR_IZQ(nWidth, nColumns, nMode): print mode and left margin of
// nColumns - nWidth columns, in ESC/P, on a new output line.
Value marIzq(xb::Runtime& rt, std::vector<Value>& args) {
  // A missing or non-numeric argument counts as 0.
  auto num = [&](std::size_t i) { return args.size() > i && args[i].isNumber() ? args[i].asNumber() : 0.0; };
  double width = num(0), columns = num(1), mode = num(2);
  double diff = columns - width;
  // Worked example: width 71 on 80 columns gives a difference of 9, so width becomes 72 and the
  // left margin 8.
  if (diff == 9 || diff == 26) width += 1;
  Value q = recordMember(rt, "oAp99", "QuitaMrg");
  if (q.isNumber()) width += q.asNumber();
  std::string seq;
  seq += '\x1b';
  seq += '!';
  // ESC ! selects the print mode and ESC l sets the left margin; each value is cut to its low
  // byte.
  seq += static_cast<char>(static_cast<long long>(mode) & 0xFF);
  seq += '\x1b';
  seq += 'l';
  seq += static_cast<char>(static_cast<long long>(columns - width) & 0xFF);
  xb::lib::lineOut(rt, seq);
  setRecordMember(rt, "oAp99", "QuitaMrg", Value::integer(0));
  return {};
}

// MARIZQ([nWidth]): the page for a report width; nothing for a disk output
// named WP*, which takes no printer sequences.
Value marIzqFor(xb::Runtime& rt, std::vector<Value>& args) {
  // Without a numeric argument the width comes from ANCHO.
  double width = !args.empty() && args[0].isNumber() ? args[0].asNumber() : xb::numberVariable(rt, "ANCHO");
  if (xb::logicalVariable(rt, "DISCO") &&
      host::upper1252(host::trimmed(xb::textVariable(rt, "SAL_DSK"))).starts_with("WP"))
    return Value::integer(0);
  double columns, mode;
  // The narrowest page that holds the width. Worked example: width 120 gives 137 columns and mode
  // 4, so MAR_IZQ sets a margin of 17.
  if (width <= 80)
    columns = 80, mode = 0;
  else if (width <= 96)
    columns = 96, mode = 1;
  else if (width <= 137)
    columns = 137, mode = 4;
  else if (width <= 160)
    columns = 160, mode = 5;
  else
    columns = 272, mode = 5;
  // Goes through the MAR_IZQ variable, so a block a script has put there is the one called; gives
  // nothing when it holds no block.
  Value* block = rt.findVariable("MAR_IZQ");
  if (!block || !block->isBlock()) return {};
  return rt.evalBlock(*block, {Value::number(width), Value::number(columns), Value::number(mode)});
}

// _FIN(): a form feed on the current line, then the alternate file closed
// and the printer output off.
Value endOutput(xb::Runtime& rt, std::vector<Value>&) {
  // The form feed goes out before the alternate file is closed, so it lands in that file.
  xb::lib::lineOutSameLine(rt, "\x0c");
  constexpr int kSetAltFile = 19, kSetPrinter = 23;
  std::vector<Value> alt{Value::integer(kSetAltFile), Value::text("")};
  rt.callFunction("SET", alt);
  std::vector<Value> prn{Value::integer(kSetPrinter), Value::logical(false)};
  rt.callFunction("SET", prn);
  return {};
}

// Pairs each table with the size at the same position; sizes needs at least as many entries as
// tables.
std::vector<std::string> namesOf(std::initializer_list<const Default*> tables,
                                 std::initializer_list<std::size_t> sizes) {
  std::vector<std::string> out;
  auto size = sizes.begin();
  for (const Default* t : tables) {
    for (std::size_t i = 0; i < *size; ++i) out.push_back(t[i].name);
    ++size;
  }
  return out;
}

// Matches the plain function pointer that registerMemFunctions takes.
std::vector<std::string> knownNames(xb::Runtime& rt) { return programWideNames(rt); }

Value fnVarPublicas(xb::Runtime& rt, xb::Args&) {
  createProgramWideVariables(rt);
  return {};
}

}  // namespace

// NN is the form's margin slot suffix, shared by all four names.
MarginVariables marginVariables(const forms::FormConstants& form) {
  const std::string nn = forms::marginSuffix(form.marginSlot);
  return {"lParmMsp" + nn, "lParmMiz" + nn, "nMrgS" + nn, "nMrgI" + nn};
}

// Four base parameters, every top, every left, then lParmSepDc: with nine forms 4 + 9 + 9 + 1 =
// 23, the order step 4 creates them in.
std::vector<std::string> printerParameterNames(xb::Runtime& rt) {
  std::vector<std::string> n = namesOf({kPrinterParameters}, {std::size(kPrinterParameters)});
  const auto rows = forms::registry(rt).rows();
  for (const forms::FormConstants& f : rows) n.push_back(marginVariables(f).top);
  for (const forms::FormConstants& f : rows) n.push_back(marginVariables(f).left);
  for (const Default& d : kPrinterParametersAfterMargins) n.push_back(d.name);
  return n;
}

// Also lists the variables created outside the tables (USER, oAp99, cPictDian, the derived
// margins), at their places in the creation order.
std::vector<std::string> programWideNames(xb::Runtime& rt) {
  std::vector<std::string> n =
      namesOf({kFirstVariables, kImportContext}, {std::size(kFirstVariables), std::size(kImportContext)});
  n.push_back("USER");
  n.push_back("oAp99");
  for (std::string& p : printerParameterNames(rt)) n.push_back(std::move(p));
  n.push_back("cPictDian");
  const auto rows = forms::registry(rt).rows();
  for (const forms::FormConstants& f : rows) n.push_back(marginVariables(f).derivedTop);
  for (const forms::FormConstants& f : rows) n.push_back(marginVariables(f).derivedLeft);
  for (const Default& d : kOutputVariables) n.push_back(d.name);
  for (const Default& d : kLastVariables) n.push_back(d.name);
  return n;
}

// %.* prints the view by its length, since a string_view need not end in NUL.
void reportSkippedStep(std::string_view step) {
  std::fprintf(stderr, "drnimp: %.*s is not available yet; step skipped\n", static_cast<int>(step.size()), step.data());
}

// Only the registration is checked; whatever the function does or raises reaches the caller.
std::optional<Value> callIfRegistered(xb::Runtime& rt, std::string_view name, std::vector<Value> args) {
  if (!rt.functions().contains(name)) {
    reportSkippedStep(name);
    return std::nullopt;
  }
  return rt.callFunction(name, args);
}

// Each member is added through TPublic's add, in the order given.
Value newRecord(const std::vector<std::pair<std::string, Value>>& members) {
  std::shared_ptr<ui::TPublic> rec = ui::newTPublic();
  for (const auto& [name, value] : members) rec->add(name, value);
  return Value::object(rec);
}

// Worked example: "0ESTACION001" gives "ESTACION.001\"; the leading character is dropped unread.
std::string userFolderFromIdentity(std::string_view id) {
  if (id.size() != 12) return {};
  return std::string(id.substr(1, 8)) + "." + std::string(id.substr(9, 3)) + "\\";
}

// cPictDian is declared again here, so a change to lParmSepDc takes effect on the next call.
void deriveMargins(xb::Runtime& rt) {
  rt.declarePublic("cPictDian", Value::text(xb::logicalVariable(rt, "lParmSepDc") ? kPictSeparated : kPictPlain));
  for (const forms::FormConstants& f : forms::registry(rt).rows()) {
    const MarginVariables v = marginVariables(f);
    double top = (xb::numberVariable(rt, v.top) + kTopOffset) / 10;
    double left = (xb::numberVariable(rt, v.left) + kLeftOffset) / 10;
    // Numbers carry two decimals.
    rt.declarePublic(v.derivedTop, Value::number(top, 0, 2));
    rt.declarePublic(v.derivedLeft, Value::number(left, 0, 2));
  }
}

// The mask is matched without regard to case, so "LPARM*" takes every name from
// printerParameterNames.
void saveParameters(xb::Runtime& rt) { saveMem(rt, kParamFile, "LPARM*", printerParameterNames(rt)); }

// Only existing lParm* variables take values from the file; those the file lacks keep their
// current ones.
void restoreParameters(xb::Runtime& rt) { restoreMem(rt, kParamFile, "LPARM*"); }

void createProgramWideVariables(xb::Runtime& rt) {
  xb::Frame frame(rt, "VARPUBLICAS");

  // 1. Shared state, the work-area registry and the accounting editions.
  for (const Default& d : kFirstVariables) {
    std::string_view n = d.name;
    // Entries whose value is more than an expression; the rest go through createFrom.
    if (n == "oApEjec") {
      rt.declarePublic(n, newRecord({{"nLinEjec", Value::integer(0)}}));
    } else if (n == "INDICES") {
      // ULT_REC, ULT_IND and ABIERTA have no default, so createFrom declares nothing for them.
      base::makeOpenRegistry(rt);
    } else if (n == "LHAYQUADRANT") {
      rt.declarePublic(n, Value::logical(both("\\DRNVS\\VK.EXE", "\\DRNVS\\VKDRNV32.DLL")));
    } else if (n == "LHAYCONTABLE") {
      rt.declarePublic(n, Value::logical(both("\\DRNCONTB\\VKCONTAB.EXE", "\\DRNCONTB\\DRNCNT32.DLL")));
    } else {
      createFrom(rt, d);
    }
  }

  // 2. The import context and the notice flag.
  createAll(rt, kImportContext);

  // 3. The workstation (may end the program).
  std::string identity = readWorkstationSettings(rt);
  // An identity that is not 12 characters long makes USER "".
  rt.declarePublic("USER", Value::text(userFolderFromIdentity(identity)));

  // 4. Printer parameters, defaulting to the desktop's default printer.
  rt.declarePublic("oAp99", newRecord({{"QuitaMrg", Value::integer(0)}}));
  createAll(rt, kPrinterParameters);
  const auto rows = forms::registry(rt).rows();
  // Each correction starts at 0.00 so that a form the stored file does not name still has its
  // variables.
  for (const forms::FormConstants& f : rows) rt.declarePublic(marginVariables(f).top, rt.evalText(kNoCorrection));
  for (const forms::FormConstants& f : rows) rt.declarePublic(marginVariables(f).left, rt.evalText(kNoCorrection));
  createAll(rt, kPrinterParametersAfterMargins);
  // A plain picture until deriveMargins runs after the stored parameters are read.
  rt.declarePublic("cPictDian", Value::text(kPictPlain));
  std::string printer = host::services().defaultPrinter();
  // The default printer replaces the "" default, but a DrnParam.mem present at start-up overrides
  // it again in step 5.
  rt.assign("lParmImpNr", Value::text(printer));
  if (printer.empty()) {
    // What the program offers without a printer, so nobody looks for one.
    kit::MsgStop(host::cp1252("No hay una impresora instalada en su computador. Los formularios se verán en la vista "
                              "preliminar, desde donde se pueden guardar como archivo PDF."),
                 base::noticeTitle());
  }

  // 5. The stored parameters win over the defaults; the first start stores them.
  if (host::fileExists(kParamFile))
    restoreParameters(rt);
  else
    saveParameters(rt);

  // 6. Picture of amounts and the margins.
  deriveMargins(rt);

  // 7. Output-channel variables and the blocks print scripts call.
  for (const Default& d : kOutputVariables) {
    std::string_view n = d.name;
    // The print-script blocks are native C++ blocks; every other entry is an expression default.
    if (n == "_FIN")
      rt.declarePublic(n, Value::block(xb::makeNativeBlock(endOutput)));
    else if (n == "MAR_IZQ")
      rt.declarePublic(n, Value::block(xb::makeNativeBlock(marIzq)));
    else if (n == "MARIZQ")
      rt.declarePublic(n, Value::block(xb::makeNativeBlock(marIzqFor)));
    else if (n == "_PADC")
      rt.declarePublic(n, Value::block(xb::makeNativeBlock(
                              [](xb::Runtime& r, std::vector<Value>& a) { return padBlock(r, a, Pad::Centre); })));
    else if (n == "_PADL")
      rt.declarePublic(n, Value::block(xb::makeNativeBlock(
                              [](xb::Runtime& r, std::vector<Value>& a) { return padBlock(r, a, Pad::Left); })));
    else if (n == "_PADR")
      rt.declarePublic(n, Value::block(xb::makeNativeBlock(
                              [](xb::Runtime& r, std::vector<Value>& a) { return padBlock(r, a, Pad::Right); })));
    else
      createFrom(rt, d);
  }
  // Runs once the output variables exist; an empty hook only reports the step as skipped.
  callHook(startupHooks(rt).erasePrintFiles, "DELIMPRESOS", rt);

  // 8. The picture printed on reports, the older layer's flag, the list font.
  for (const Default& d : kLastVariables) {
    // A record with picture-off defaults; cElBmp starts as .F., not text.
    if (std::string_view(d.name) == "oInfBmp") {
      rt.declarePublic(d.name, newRecord({{"lUsaBmp", Value::logical(false)},
                                          {"cElBmp", Value::logical(false)},
                                          {"nRowBmp", Value::integer(0)},
                                          {"nColBmp", Value::integer(0)},
                                          {"nWidBmp", Value::integer(0)},
                                          {"nHeiBmp", Value::integer(0)}}));
    } else if (std::string_view(d.name) == "oFontLbx") {
      // The font of the report runtime's lookup lists.
      rt.declarePublic(d.name, kit::fontObject(kit::TFont("Ms Sans Serif", 0, -8).font()));
    } else {
      createFrom(rt, d);
    }
  }
}

void registerGlobals(xb::Runtime& rt) {
  // VARPUBLICAS only; the memory functions come from registerMemFunctions below.
  static const xb::FunctionEntry kGlobalFunctions[] = {
      {"VARPUBLICAS", fnVarPublicas},
  };
  rt.functions().add(kGlobalFunctions);
  // __MVSAVE gets its candidate names from the program-wide list, since the runtime cannot list
  // its variables.
  registerMemFunctions(rt, knownNames);
}

}  // namespace shell
