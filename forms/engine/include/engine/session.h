// The open form as one object: its header fields, typed, and its lines.
//
// A FormSession is made when a form opens and lives until it closes. The
// engine keeps the fields every return has (CommonFields) and the line
// list; a family keeps its form's own header fields in a struct of its own
// (own<T>()), made by FormDefinition::startSession. The engine, the form's
// rules and screens and the import read and write these members; nothing
// of the open form lives in runtime variables.
//
// The print scripts know the form by the names its variables always had
// (MCORRECC, ABDFORM1, ...). startSession publishes each field under its
// name (publish); a Publication declares them, with their values, as
// privates of the form's routine FORMULARn while a script runs, and reads
// back what the script assigned once it ends. A value of another type than
// the field's is not read back.
//
//   published     field                       type
//   ABDFORMn      lines (the same array)      array (form_data.h)
//   ALOSCMP       loaded                      array of numbers (not read back)
//   LSALIRF1      leaving                     logical
//   CMNOMBRE      common.name                 text
//   MCORRECC      common.correction           logical
//   MNUMADHE      common.sticker              text (20)
//   MFECHADH      common.stickerDate          date
//   MCODCORR      common.correctionCode       text (1)
//   MSALV         common.salv                 logical
#pragma once

#include <any>
#include <cassert>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/form_data.h"
#include "forms/registry.h"
#include "engine/rules.h"
#include "gui/value.h"
#include "xb/runtime.h"
#include "xb/value.h"

namespace forms {

// A number as a header field holds it. Loaded from a numeric field it keeps
// the field's width and decimals, so a print script's Str() shows it as
// before; typed or computed it is a plain number.
struct Number {
  double value = 0;
  int width = 0;
  int decimals = 0;
  Number() = default;
  Number(double v) : value(v) {}  // NOLINT: a plain number is a Number
  operator double() const { return value; }  // NOLINT
};

using Date = kit::Date;

// A field as a runtime value, and back: a value of another type leaves the
// field as it is.
xb::Value toValue(bool v);
xb::Value toValue(const std::string& v);
xb::Value toValue(const Number& v);
xb::Value toValue(Date v);
inline xb::Value toValue(double v) { return xb::Value::number(v); }
inline xb::Value toValue(const xb::Value& v) { return v; }
void fromValue(bool& field, const xb::Value& v);
void fromValue(std::string& field, const xb::Value& v);
void fromValue(Number& field, const xb::Value& v);
void fromValue(Date& field, const xb::Value& v);
inline void fromValue(double& field, const xb::Value& v) {
  if (v.isNumber()) field = v.asNumber();
}
inline void fromValue(xb::Value& field, const xb::Value& v) { field = v; }

// Bindings of controls over fields.
kit::Binding bind(std::string& field);
kit::Binding bind(bool& field);
kit::Binding bind(Number& field);
kit::Binding bind(Date& field);

// The fields of every return's header, kept by the engine.
struct CommonFields {
  std::string name;                            // the declarant's display name
  bool correction = false;                     // the correction box
  std::string sticker = std::string(20, ' ');  // the corrected form's sticker number
  Date stickerDate;                            // and its date
  std::string correctionCode = " ";
  bool salv = false;
};

class Publication;

class FormSession {
 public:
  FormSession(xb::Runtime& rt, const FormConstants& constants);
  FormSession(const FormSession&) = delete;
  FormSession& operator=(const FormSession&) = delete;

  xb::Runtime& rt() const { return rt_; }
  const FormConstants& constants() const { return constants_; }

  CommonFields common;
  // The line list (form_data.h) and the kind of each line.
  xb::Value lines = xb::Value::newArray();
  LineKinds kinds;
  // The values as last loaded (element 0 unused), and how many slots the
  // published ALOSCMP has (the form's values unless the form says more).
  Lines loaded;
  int loadedSlots;
  // The close button lets the dialog go.
  bool leaving = false;

  // The values of the line list (a choice as 1 or 0), and setting them.
  Lines values() const;
  void setValues(const Lines& r);

  // The form's own header fields: own(start) makes them, own<T>() reaches them.
  template <class T>
  T& own(T start) {
    return own_.emplace<T>(std::move(start));
  }
  template <class T>
  T& own() {
    T* p = std::any_cast<T>(&own_);
    assert(p && "the form's own fields are of another type");
    return *p;
  }
  template <class T>
  const T& own() const {
    return const_cast<FormSession*>(this)->own<T>();
  }
  // CommonFields or the form's own fields.
  template <class T>
  T& part() {
    if constexpr (std::is_same_v<T, CommonFields>)
      return common;
    else
      return own<T>();
  }
  template <class T>
  const T& part() const {
    return const_cast<FormSession*>(this)->part<T>();
  }

  // Publishes a field (a member of this session, which must outlive it)
  // under the name the print scripts know it by.
  template <class T>
  void publish(std::string name, T& field) {
    publish(std::move(name), [&field] { return toValue(field); }, [&field](const xb::Value& v) { fromValue(field, v); });
  }
  // A published value without a field (no setter: never read back).
  void publish(std::string name, std::function<xb::Value()> get, std::function<void(const xb::Value&)> set = {});

  // While a script runs with the session published, the routines it calls
  // by name take what it assigned first (takeFromScript) and hand the
  // session's values back to its variables after (giveToScript); outside a
  // publication both do nothing.
  void takeFromScript();
  void giveToScript();

  // The published names in publication order, and a published value by its
  // name (NIL when there is none); setPublished is what a read-back does.
  std::vector<std::string> publishedNames() const;
  xb::Value published(std::string_view name) const;
  bool setPublished(std::string_view name, const xb::Value& v);

 private:
  friend class Publication;
  struct Entry {
    std::string name;
    std::function<xb::Value()> get;
    std::function<void(const xb::Value&)> set;
  };
  const Entry* entry(std::string_view name) const;

  xb::Runtime& rt_;
  const FormConstants& constants_;
  std::vector<Entry> published_;
  Publication* publication_ = nullptr;
  std::any own_;
};

// While alive, the session's published fields are privates of a frame of
// the form's routine (FORMULARn), with their values; at its end what a
// script assigned to them is read back into the session.
class Publication {
 public:
  explicit Publication(FormSession& s);
  ~Publication();
  Publication(const Publication&) = delete;
  Publication& operator=(const Publication&) = delete;

 private:
  FormSession& s_;
  Publication* previous_ = nullptr;
  xb::Frame frame_;
};

// A header field saved from a member of the session's fields (CommonFields
// or the form's own struct) and, unless load is false, loaded into it.
template <class Part, class T>
HeaderField saved(std::string field, T Part::*member, bool load = true, bool trimmed = false) {
  HeaderField h(std::move(field), [member](const FormSession& s) { return toValue(s.part<Part>().*member); }, trimmed);
  if (load) h.load = [member](FormSession& s, const xb::Value& v) { fromValue(s.part<Part>().*member, v); };
  return h;
}

}  // namespace forms
