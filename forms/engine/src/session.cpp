/*
 * Keeps a form's working state, its line list and common header fields, and exposes it to scripts
 * under upper-cased names as getter and setter pairs. A Publication, while alive, declares every
 * published name as a private variable in a frame named by the form's FORMULAR routine and links
 * itself to the session. takeFromScript and giveToScript copy values in either direction only
 * while a Publication is linked. Publications nest, and each one restores the one before it as it
 * ends. toValue and fromValue convert fields to script values and back, and fromValue ignores a
 * value of another type, so a field keeps its type.
 */
#include "engine/session.h"

#include <algorithm>

namespace forms {

using xb::Value;

Value toValue(bool v) { return Value::logical(v); }
Value toValue(const std::string& v) { return Value::text(v); }
Value toValue(const Number& v) { return Value::number(v.value, v.width, v.decimals); }
Value toValue(Date v) { return Value::date(v.julian); }

void fromValue(bool& field, const Value& v) {
  if (v.isLogical()) field = v.asLogical();
}
void fromValue(std::string& field, const Value& v) {
  if (v.isText()) field = v.asText();
}
void fromValue(Number& field, const Value& v) {
  if (v.isNumber()) field = Number{v.asNumber()}, field.width = v.width(), field.decimals = v.decimals();
}
void fromValue(Date& field, const Value& v) {
  if (v.isDate()) field = Date{v.asDate()};
}

kit::Binding bind(std::string& field) { return kit::Binding::of(field); }
kit::Binding bind(bool& field) { return kit::Binding::of(field); }
kit::Binding bind(Date& field) { return kit::Binding::of(field); }
// A typed number is a plain number: it no longer shows as its field did.
kit::Binding bind(Number& field) {
  return {[&field] { return kit::Value(field.value); },
          [&field](const kit::Value& v) {
            // Only a double is taken, and Number{*n} drops the old width and decimals.
            if (auto* n = std::get_if<double>(&v)) field = Number{*n};
          }};
}

// loaded starts as an empty list of constants.values lines, and loadedSlots sets how many of them
// ALOSCMP shows.
FormSession::FormSession(xb::Runtime& rt, const FormConstants& constants)
    : loaded(emptyLines(constants.values)), loadedSlots(constants.values), rt_(rt), constants_(constants) {
  publish(constants.lineList(), [this] { return lines; },
          [this](const Value& v) {
            // Only an array replaces lines; any other value is ignored.
            if (v.isArray()) lines = v;
          });
  publish("LSALIRF1", leaving);
  publish("ALOSCMP", [this] {
    // Gives loadedSlots numbers taken from loaded[1] onward, stopping early if loaded is shorter;
    // a negative count gives an empty array.
    Value a = Value::newArray(static_cast<size_t>(std::max(loadedSlots, 0)));
    for (int i = 1; i <= loadedSlots && static_cast<size_t>(i) < loaded.size(); ++i)
      a.items()[static_cast<size_t>(i - 1)] = Value::number(loaded[static_cast<size_t>(i)]);
    return a;
  });
  publish("CMNOMBRE", common.name);
  publish("MCORRECC", common.correction);
  publish("MNUMADHE", common.sticker);
  publish("MFECHADH", common.stickerDate);
  publish("MCODCORR", common.correctionCode);
  publish("MSALV", common.salv);
}

Lines FormSession::values() const { return valuesOf(lines); }
void FormSession::setValues(const Lines& r) { forms::setValues(lines, r, kinds); }

// A name published again replaces its entry in place and keeps its position in the list.
void FormSession::publish(std::string name, std::function<Value()> get, std::function<void(const Value&)> set) {
  name = xb::upperName(name);
  for (Entry& e : published_)
    if (e.name == name) {
      e = Entry{std::move(name), std::move(get), std::move(set)};
      return;
    }
  published_.push_back(Entry{std::move(name), std::move(get), std::move(set)});
}

const FormSession::Entry* FormSession::entry(std::string_view name) const {
  const std::string wanted = xb::upperName(name);
  for (const Entry& e : published_)
    if (e.name == wanted) return &e;
  return nullptr;
}

std::vector<std::string> FormSession::publishedNames() const {
  std::vector<std::string> names;
  for (const Entry& e : published_) names.push_back(e.name);
  return names;
}

Value FormSession::published(std::string_view name) const {
  const Entry* e = entry(name);
  return e ? e->get() : Value();
}

bool FormSession::setPublished(std::string_view name, const Value& v) {
  const Entry* e = entry(name);
  if (!e || !e->set) return false;
  e->set(v);
  return true;
}

void FormSession::takeFromScript() {
  if (!publication_) return;
  for (const Entry& e : published_)
    if (e.set)
      if (Value* v = rt_.findVariable(e.name)) e.set(*v);
}

void FormSession::giveToScript() {
  if (!publication_) return;
  for (const Entry& e : published_)
    if (Value* v = rt_.findVariable(e.name)) *v = e.get();
}

Publication::Publication(FormSession& s) : s_(s), frame_(s.rt(), s.constants().formular()) {
  for (const FormSession::Entry& e : s_.published_) s_.rt().declarePrivate(e.name, e.get());
  previous_ = s_.publication_;
  s_.publication_ = this;
}

Publication::~Publication() {
  // Values are taken back before the previous publication is restored, because takeFromScript does
  // nothing once no publication is linked.
  s_.takeFromScript();
  s_.publication_ = previous_;
}

}  // namespace forms
