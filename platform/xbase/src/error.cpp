#include "xb/error.h"

#include <cstdio>

#include "xb/runtime.h"

namespace xb {

Error::Error(int gen, std::string op, std::string desc)
    : genCode(gen), description(std::move(desc)), operation(std::move(op)) {
  if (description.empty()) description = std::string(genCodeDescription(gen));
}

namespace {
Value num(int n) { return Value::number(n); }
Value txt(const std::string& s) { return Value::text(s); }
Value flag(bool b) { return Value::logical(b); }

int toInt(const Value& v) { return v.isNumber() ? static_cast<int>(v.asNumber()) : 0; }
std::string toText(const Value& v) { return v.isText() ? v.asText() : std::string(); }
bool toBool(const Value& v) { return v.isLogical() && v.asLogical(); }
}  // namespace

Value Error::send(Runtime& rt, std::string_view msg, std::vector<Value>& a) {
  bool set = msg.starts_with("_");
  std::string_view m = set ? msg.substr(1) : msg;
  Value in = a.empty() ? Value() : a.front();
  auto field = [&](auto& member, auto get, auto make) -> Value {
    if (set) member = get(in);
    return make(member);
  };
  if (m == "GENCODE") return field(genCode, toInt, num);
  if (m == "OSCODE") return field(osCode, toInt, num);
  if (m == "SEVERITY") return field(severity, toInt, num);
  if (m == "SUBSYSTEM") return field(subSystem, toText, txt);
  if (m == "SUBCODE") return field(subCode, toInt, num);
  if (m == "DESCRIPTION") return field(description, toText, txt);
  if (m == "FILENAME") return field(fileName, toText, txt);
  if (m == "OPERATION") return field(operation, toText, txt);
  if (m == "CANRETRY") return field(canRetry, toBool, flag);
  if (m == "CANDEFAULT") return field(canDefault, toBool, flag);
  if (m == "CANSUBSTITUTE") return field(canSubstitute, toBool, flag);
  if (m == "TRIES") return field(tries, toInt, num);
  if (m == "CARGO") {
    if (set) cargo = in;
    return cargo;
  }
  if (m == "ARGS") {
    if (set) {
      hasArgs = in.isArray();
      args = hasArgs ? in.items() : std::vector<Value>{};
    }
    return hasArgs ? Value::array(args) : Value();
  }
  return noMethod(rt, msg, a);
}

std::string Error::summary() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "/%d", subCode);
  std::string s = (subSystem.empty() ? std::string("???") : subSystem) + buf;
  if (!description.empty()) s += "  " + description;
  if (!fileName.empty())
    s += ": " + fileName;
  else if (!operation.empty())
    s += ": " + operation;
  return s;
}

ErrorRef asError(const Value& v) {
  if (!v.isObject()) return nullptr;
  return std::dynamic_pointer_cast<Error>(v.asObject());
}

}  // namespace xb
