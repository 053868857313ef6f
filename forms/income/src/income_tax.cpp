#include "income_tax.h"

#include "gui/controls.h"
#include "gui/xbase_bridge.h"
#include "engine/runtime_access.h"

namespace forms {

using xb::Value;

void startIncomeTaxSession(FormSession& s) {
  IncomeTaxFields& f = s.own(IncomeTaxFields{});
  s.publish("MPRCTRANS", f.transfer);
  s.publish("MCLADECL", f.declarantClass);
  s.publish("MFRACCANIO", f.fraction);
  s.publish("MBENEFAUDI", f.auditBenefit);
  s.publish("MCAMBTITUL", f.titleChange);
}

std::vector<HeaderField> incomeTaxHeader(HeaderField name) {
  HeaderField year{"ANIO", [](const FormSession& s) { return Value::text(textVariable(s.rt(), "ANIOFISCRT")); }};
  return {year,
          fromEditVariable("DOC_NUM", "MDOC_NUM"),
          fromEditVariable("DIGV", "MDIGV"),
          std::move(name),
          saved("LCORR", &CommonFields::correction),
          saved("AUTOADH", &CommonFields::sticker),
          saved("FECHADH", &CommonFields::stickerDate),
          saved("LTRA", &IncomeTaxFields::transfer),
          saved("CLADEC", &IncomeTaxFields::declarantClass),
          saved("LFRACC", &IncomeTaxFields::fraction),
          saved("LAUD", &IncomeTaxFields::auditBenefit),
          saved("LEXT", &IncomeTaxFields::titleChange),
          saved("CODCORR", &CommonFields::correctionCode)};
}

void showCorrection(FormWindow& w) { w.show({125, 110, 230, 211}, w.session().common.correction); }

void buildCorrectionBlock(FormWindow& w) {
  CommonFields& common = w.session().common;
  IncomeTaxFields& own = w.session().own<IncomeTaxFields>();
  kit::Control* correction = w.checkBox(210, bind(common.correction));
  correction->bChange = [&w](kit::Control&) { showCorrection(w); };
  w.field(211, bind(common.sticker), "@!", 110);
  w.field(230, bind(common.correctionCode), "@!", 125);
  w.checkBox(215, bind(own.transfer));
  w.checkBox(217, bind(own.fraction));
  w.checkBox(218, bind(own.auditBenefit));
  w.checkBox(219, bind(own.titleChange));
}

Value objectOfItem(FormWindow& w, int id) { return kit::objectOf(w.dialog()->item(id)); }

void hideObjects(xb::Runtime& rt, const std::vector<Value>& objects) {
  std::vector<Value> none;
  for (const Value& o : objects)
    if (o.isObject()) o.asObject()->send(rt, "HIDE", none);
}

}  // namespace forms
