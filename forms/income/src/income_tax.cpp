#include "income_tax.h"

#include "gui/controls.h"
#include "gui/xbase_bridge.h"
#include "engine/runtime_access.h"

namespace forms {

using xb::Value;

void declareIncomeTaxVariables(xb::Runtime& rt) {
  rt.declarePrivate("MPRCTRANS", Value::logical(false));
  rt.declarePrivate("MCLADECL", Value::text("  "));
  rt.declarePrivate("MFRACCANIO", Value::logical(false));
  rt.declarePrivate("MBENEFAUDI", Value::logical(false));
  rt.declarePrivate("MCAMBTITUL", Value::logical(false));
}

std::vector<HeaderField> incomeTaxHeader(HeaderField name) {
  HeaderField year{"ANIO", [](xb::Runtime& rt) { return Value::text(textVariable(rt, "ANIOFISCRT")); }, "", false};
  return {year,
          fromVariable("DOC_NUM", "MDOC_NUM", false),
          fromVariable("DIGV", "MDIGV", false),
          std::move(name),
          fromVariable("LCORR", "MCORRECC"),
          fromVariable("AUTOADH", "MNUMADHE"),
          fromVariable("FECHADH", "MFECHADH"),
          fromVariable("LTRA", "MPRCTRANS"),
          fromVariable("CLADEC", "MCLADECL"),
          fromVariable("LFRACC", "MFRACCANIO"),
          fromVariable("LAUD", "MBENEFAUDI"),
          fromVariable("LEXT", "MCAMBTITUL"),
          fromVariable("CODCORR", "MCODCORR")};
}

void showCorrection(FormWindow& w) { w.show({125, 110, 230, 211}, logicalVariable(w.rt(), "MCORRECC")); }

void buildCorrectionBlock(FormWindow& w) {
  kit::Control* correction = w.checkBox(210, "MCORRECC");
  correction->bChange = [&w](kit::Control&) { showCorrection(w); };
  w.field(211, "MNUMADHE", "@!", 110);
  w.field(230, "MCODCORR", "@!", 125);
  for (auto [id, variable] :
       {std::pair{215, "MPRCTRANS"}, {217, "MFRACCANIO"}, {218, "MBENEFAUDI"}, {219, "MCAMBTITUL"}})
    w.checkBox(id, variable);
}

Value objectOfItem(FormWindow& w, int id) { return kit::objectOf(w.dialog()->item(id)); }

void hideObjects(xb::Runtime& rt, const std::vector<Value>& objects) {
  std::vector<Value> none;
  for (const Value& o : objects)
    if (o.isObject()) o.asObject()->send(rt, "HIDE", none);
}

}  // namespace forms
