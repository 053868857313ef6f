// Edit variables over the current work area (see base/editvars.h).
#include "base/editvars.h"

#include <string>
#include <vector>

#include "base/util.h"
#include "xb/areas.h"
#include "xb/error.h"
#include "xb/registry.h"
#include "xb/call.h"
#include "xb/tables.h"
#include "xb/vars.h"

namespace base {

using xb::Runtime;
using xb::Value;

namespace {

// One row of the field list in _ME. Its length and decimals stay 0 when the row holds something
// other than numbers there.
struct FieldEntry {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

// A null pointer, a non-array or an empty array all count as no list, so fieldList rebuilds _ME
// from the current table in each of these cases.
bool hasFieldList(const Value* me) { return me && me->isArray() && !me->items().empty(); }

// The field list in _ME, taken from the current table while it is empty.
std::vector<FieldEntry> fieldList(Runtime& rt) {
  // With no selected area or an empty structure, an empty list comes back and _ME is left as it
  // was.
  if (!hasFieldList(rt.findVariable("_ME"))) {
    dbf::WorkArea* w = xb::selectedArea(rt);
    Value structure = w ? xb::structureOf(*w) : Value::newArray();
    if (!structure.isArray() || structure.items().empty()) return {};
    publica(rt, "_ME", structure);
  }
  std::vector<FieldEntry> fields;
  for (const Value& row : rt.findVariable("_ME")->items()) {
    // Rows with fewer than four items, a non-text name or an empty or non-text type are skipped
    // rather than raised.
    if (!row.isArray() || row.items().size() < 4) continue;
    const auto& r = row.items();
    if (!r[0].isText() || !r[1].isText() || r[1].asText().empty()) continue;
    FieldEntry f;
    f.name = r[0].asText();
    f.type = r[1].asText()[0];
    f.length = r[2].isNumber() ? static_cast<int>(r[2].asNumber()) : 0;
    f.decimals = r[3].isNumber() ? static_cast<int>(r[3].asNumber()) : 0;
    fields.push_back(f);
  }
  return fields;
}

// The edit variable is "M" followed by the field name, so the field CLIENTE is edited through
// MCLIENTE.
void setEditVariable(Runtime& rt, const std::string& field, Value v) { xb::setVariable(rt, "M" + field, std::move(v)); }

// The field's position in the current area; a field the table lacks (the
// list belongs to another table) is a run-time error, 0 when defaulted.
int fieldPosition(Runtime& rt, const std::string& field, const char* operation) {
  xb::WorkAreas* areas = rt.workAreas();
  // Each retry asks the current area again, so the handler can select another area before
  // answering Retry. Any other answer, or no work areas at all, gives 0.
  while (areas) {
    int pos = areas->fieldPos(areas->currentArea(), field);
    if (pos > 0) return pos;
    auto err = std::make_shared<xb::Error>(xb::kErrNoVar, field);
    err->subCode = 1003;
    err->description = std::string(xb::genCodeDescription(xb::kErrNoVar)) + " (" + operation + ")";
    err->canRetry = true;
    err->canDefault = true;
    if (rt.raise(err).answer != Runtime::Answer::Retry) return 0;
  }
  return 0;
}

bool atEnd(Runtime& rt) { return xb::atEof(rt); }

}  // namespace

// A negative length gives an empty text for 'C'. Any type not listed here, such as 'M', gets a
// single space.
Value blankFieldValue(char type, int length, int decimals) {
  switch (type) {
    case 'C':
      return Value::text(std::string(static_cast<std::size_t>(length > 0 ? length : 0), ' '));
    case 'N':
      return Value::number(0, length, decimals);
    case 'D':
      return Value::emptyDate();
    case 'L':
      return Value::logical(false);
    default:
      return Value::text(" ");
  }
}

void inicVar(Runtime& rt) {
  // Every listed field gets its blank value, whatever record the area is on.
  for (const FieldEntry& f : fieldList(rt)) setEditVariable(rt, f.name, blankFieldValue(f.type, f.length, f.decimals));
}

void igualVar(Runtime& rt) {
  std::vector<FieldEntry> fields = fieldList(rt);
  xb::WorkAreas* areas = rt.workAreas();
  if (!areas) return;
  for (const FieldEntry& f : fields) {
    // A field the table lacks is skipped once the handler has answered without Retry.
    int pos = fieldPosition(rt, f.name, "IGUAL_VAR");
    if (pos == 0) continue;
    setEditVariable(rt, f.name, areas->fieldGet(rt, areas->currentArea(), pos));
  }
}

void replVar(Runtime& rt) {
  std::vector<FieldEntry> fields = fieldList(rt);
  xb::WorkAreas* areas = rt.workAreas();
  // The record lock goes through the registered routines, which another
  // module may put in their place.
  xb::call(rt, "PROTEGER", {Value::integer(0)});
  // End of file is checked before each field, and the break still reaches DESPROTEGER, so the lock
  // call stays paired.
  for (const FieldEntry& f : fields) {
    if (!areas || atEnd(rt)) break;
    const Value* v = rt.findVariable("M" + f.name);
    if (!v || v->isNil()) continue;  // released: kept out of the write
    Value value = *v;
    int pos = fieldPosition(rt, f.name, "REPL_VAR");
    if (pos > 0) areas->fieldPut(rt, areas->currentArea(), pos, value);
  }
  xb::call(rt, "DESPROTEGER");
}

// Unlike the other three, this never builds _ME from the current table. Memo fields ('M') keep
// their variables.
void libVar(Runtime& rt) {
  const Value* me = rt.findVariable("_ME");
  if (!hasFieldList(me)) return;
  for (const FieldEntry& f : fieldList(rt))
    if (f.type != 'M') rt.release("M" + f.name);
}

namespace {

// The four entries ignore their arguments and return nil.
Value fnInicVar(Runtime& rt, xb::Args&) {
  inicVar(rt);
  return {};
}

Value fnIgualVar(Runtime& rt, xb::Args&) {
  igualVar(rt);
  return {};
}

Value fnReplVar(Runtime& rt, xb::Args&) {
  replVar(rt);
  return {};
}

Value fnLibVar(Runtime& rt, xb::Args&) {
  libVar(rt);
  return {};
}

const xb::FunctionEntry kEditVarFunctions[] = {
    {"INIC_VAR", fnInicVar},
    {"IGUAL_VAR", fnIgualVar},
    {"REPL_VAR", fnReplVar},
    {"LIB_VAR", fnLibVar},
};

}  // namespace

void registerEditVars(Runtime& rt) { rt.functions().add(kEditVarFunctions); }

}  // namespace base
