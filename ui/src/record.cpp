// The named-value record (see ui/record.h).
#include "ui/record.h"

#include "xb/registry.h"

namespace ui {

using xb::Value;

namespace {

// Trims spaces only and upper-cases the rest, so " name " and "NAME" give the same key. A name
// made only of spaces gives an empty key.
std::string keyOf(std::string_view name) {
  std::size_t b = name.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = name.find_last_not_of(' ');
  return xb::upperName(name.substr(b, e - b + 1));
}

// Missing arguments read as one shared nil value, and returning a reference to it is valid because
// the value is static.
const Value& arg(const std::vector<Value>& args, std::size_t i) {
  static const Value nil;
  return i < args.size() ? args[i] : nil;
}

std::string nameArg(const std::vector<Value>& args, std::size_t i) {
  const Value& v = arg(args, i);
  return v.isText() ? v.asText() : std::string();
}

Value pairsOf(const std::vector<std::pair<std::string, Value>>& vars) {
  Value list = Value::newArray();
  for (const auto& [name, value] : vars) list.items().push_back(xb::arrayOf({Value::text(name), value}));
  return list;
}

}  // namespace

// Positions are 1-based, and 0 means not found. The fast path reuses the remembered position when
// the upper-cased name matches the last one found, without trimming. A miss clears that memory.
int TPublic::find(std::string_view name) {
  if (pos_ > 0 && xb::upperName(name) == xb::upperName(name_)) return pos_;
  std::string key = keyOf(name);
  for (std::size_t i = 0; i < vars_.size(); ++i) {
    if (vars_[i].first == key) {
      pos_ = static_cast<int>(i) + 1;
      name_ = std::string(name);
      return pos_;
    }
  }
  forget();
  return 0;
}

// An existing name has its value replaced in place. A new name is appended at the end, and its
// position is remembered.
void TPublic::add(std::string_view name, Value value) {
  int pos = find(name);
  if (pos == 0) {
    vars_.emplace_back(keyOf(name), Value());
    pos = static_cast<int>(vars_.size());
  }
  vars_[static_cast<std::size_t>(pos - 1)].second = std::move(value);
  pos_ = pos;
  name_ = std::string(name);
}

// Removes only the first match. The remembered position is dropped because every later entry moves
// down by one.
void TPublic::del(std::string_view name) {
  std::string key = keyOf(name);
  for (auto it = vars_.begin(); it != vars_.end(); ++it) {
    if (it->first == key) {
      vars_.erase(it);
      break;
    }
  }
  forget();
}

// An unknown name goes to noMethod, with the key as the message.
Value TPublic::get(xb::Runtime& rt, std::string_view name) {
  if (int pos = find(name)) return vars_[static_cast<std::size_t>(pos - 1)].second;
  return noMethod(rt, keyOf(name), {});
}

// An unknown name is not created here. It goes to noMethod as "_KEY" with the value.
void TPublic::set(xb::Runtime& rt, std::string_view name, Value value) {
  if (int pos = find(name)) {
    vars_[static_cast<std::size_t>(pos - 1)].second = std::move(value);
    return;
  }
  noMethod(rt, "_" + keyOf(name), {value});
}

int TPublic::getPos(std::string_view name) { return find(name); }

void TPublic::release() {
  vars_.clear();
  forget();
}

Value TPublic::save() const { return pairsOf(vars_); }

// Entries that are not an array of at least two items starting with text are skipped. Names are
// stored as given, without passing through keyOf.
void TPublic::restore(const Value& saved) {
  vars_.clear();
  if (saved.isArray())
    for (const Value& pair : saved.items())
      if (pair.isArray() && pair.items().size() >= 2 && pair.items()[0].isText())
        vars_.emplace_back(pair.items()[0].asText(), pair.items()[1]);
  // Positions may have moved: the remembered one must not outlive them.
  forget();
}

// Message names are upper-cased, so any case works. NEW keeps automatic_ on unless its first
// argument is a logical false, whereas _LAUTOMATIC turns it on only for a logical true.
Value TPublic::send(xb::Runtime& rt, std::string_view message, std::vector<Value>& args) {
  const std::string msg = xb::upperName(message);
  if (msg == "NEW") {
    vars_.clear();
    forget();
    automatic_ = !(arg(args, 0).isLogical() && !arg(args, 0).asLogical());
    return self();
  }
  if (msg == "END" || msg == "RELEASE") {
    release();
    return self();
  }
  if (msg == "ADD") {
    if (arg(args, 0).isText()) add(arg(args, 0).asText(), arg(args, 1));
    return self();
  }
  if (msg == "DEL") {
    del(nameArg(args, 0));
    return self();
  }
  if (msg == "GET") return get(rt, nameArg(args, 0));
  if (msg == "SET") {
    set(rt, nameArg(args, 0), arg(args, 1));
    return self();
  }
  if (msg == "GETPOS") return Value::integer(getPos(nameArg(args, 0)));
  if (msg == "ISDEF") return Value::logical(isDef(nameArg(args, 0)));
  if (msg == "CLONE" || msg == "SAVE") return save();
  if (msg == "NCOUNT") return Value::integer(count());
  if (msg == "RESTORE") {
    restore(arg(args, 0));
    return self();
  }
  // The declared data.
  if (msg == "LAUTOMATIC") return Value::logical(automatic_);
  if (msg == "_LAUTOMATIC") {
    automatic_ = arg(args, 0).isLogical() && arg(args, 0).asLogical();
    return arg(args, 0);
  }
  if (msg == "AVARS") return pairsOf(vars_);
  if (msg == "NPOS") return Value::integer(pos_);
  if (msg == "CNAME") return Value::text(name_);

  // Any other name is a member of the record.
  if (msg.starts_with('_')) {
    // The leading "_" is stripped. The member is then updated if it exists, created only in
    // automatic mode, and otherwise handed to noMethod. The assigned value is returned.
    std::string_view name = std::string_view(msg).substr(1);
    Value value = arg(args, 0);
    if (int pos = find(name)) {
      vars_[static_cast<std::size_t>(pos - 1)].second = value;
    } else if (automatic_) {
      add(name, value);
    } else {
      return noMethod(rt, msg, args);
    }
    return value;
  }
  // A plain message reads the member of that name.
  if (int pos = find(msg)) return vars_[static_cast<std::size_t>(pos - 1)].second;
  return noMethod(rt, msg, args);
}

std::shared_ptr<TPublic> newTPublic(bool automatic) { return std::make_shared<TPublic>(automatic); }

namespace {

Value fnTPublic(xb::Runtime&, xb::Args&) { return Value::object(newTPublic()); }

const xb::FunctionEntry kRecordFunctions[] = {
    {"TPUBLIC", fnTPublic},
};

}  // namespace

void registerRecord(xb::Runtime& rt) { rt.functions().add(kRecordFunctions); }

}  // namespace ui
