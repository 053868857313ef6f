#include "xb/lines.h"

#include <cstdio>

namespace xb {

std::string quoteText(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string renderValue(const Value& v) {
  switch (v.type()) {
    case Type::Nil:
      return "U\tNIL";
    case Type::Text:
      return std::string(1, v.letter()) + "\t" + quoteText(v.asText());
    case Type::Number:
      return "N\t" + numberToStr(v);
    case Type::Date:
      return "D\t" + dateToDtos(v.asDate());
    case Type::Logical:
      return v.asLogical() ? "L\t.T." : "L\t.F.";
    default:
      return std::string(1, v.letter());
  }
}

std::string renderError(const Error& e) { return "E\t" + std::to_string(e.genCode) + " " + e.description; }

void applyStartupSettings(Runtime& rt) {
  Settings& s = rt.settings();
  s.dateFormat = "dd-mm-yyyy";
  s.century = true;
  s.epoch = 1950;
  s.exact = false;
  s.deleted = true;
  s.exclusive = false;
  s.softSeek = false;
  s.console = false;
  s.printer = false;
}

LineRun::LineRun(Runtime& rt) : rt_(rt), frame_(rt, "EJECUTAR") {
  rt.declarePrivate("G_REP");
  rt.declarePrivate("_EXIT", Value::logical(false));
  WorkAreas* wa = rt.workAreas();
  rt.declarePrivate("A_P", Value::number(wa ? wa->currentArea() : 0));
}

LineRun::~LineRun() {
  // The run leaves the area that was current when it began.
  WorkAreas* wa = rt_.workAreas();
  Value* ap = rt_.findVariable("A_P");
  if (wa && ap && ap->isNumber() && ap->asNumber() > 0) wa->selectArea(static_cast<int>(ap->asNumber()));
}

void LineRun::runForEachRecord(const Value& block) {
  FunctionRegistry& fns = rt_.functions();
  if (!fns.contains("ALIAS") || !fns.contains("DBEVAL")) return;
  std::vector<Value> none;
  Value alias = rt_.callFunction("ALIAS", none);
  if (!alias.isText() || alias.asText().find_first_not_of(' ') == std::string::npos) return;
  std::vector<Value> args{block};
  rt_.callFunction("DBEVAL", args);
}

Value* LineRun::runVariable(const char* name, Value*& cached, std::uint64_t& version) {
  if (version != rt_.variablesVersion()) {
    cached = rt_.findVariable(name);
    version = rt_.variablesVersion();
  }
  return cached;
}

// G_REP := the line, in the variable's own buffer when it holds a text.
void LineRun::setLineText(std::string_view line) {
  Value* v = runVariable("G_REP", lineVar_, lineVarVersion_);
  if (v && v->isText() && !v->isMemo())
    v->mutableText().assign(line);
  else if (v)
    *v = Value::text(std::string(line));
  else
    rt_.assign("G_REP", Value::text(std::string(line)));
}

bool LineRun::exited() {
  Value* v = runVariable("_EXIT", exitVar_, exitVarVersion_);
  return v && v->isLogical() && v->asLogical();
}

// The line compiled through the runtime's macro cache, kept for the next
// line when that is the same text.
Value LineRun::evaluate(std::string_view line, bool assignment) {
  ExprRef e = rt_.macro(line);
  if (!e) return rt_.evalText(line);  // raises the syntax error as any macro does
  last_ = e;
  lastText_.assign(line);
  lastAssignment_ = assignment;
  return rt_.evalMacro(*e);
}

std::optional<std::string> LineRun::run(std::string_view line) {
  // The line evaluated last, once more (a script's loop): what is known of
  // it stands.
  const ExprRef again = last_ && line == lastText_ ? last_ : nullptr;
  bool assignment = lastAssignment_, bracket = false;
  if (!again) {
    std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    if (line.substr(first, 2) == "//") return std::nullopt;
    assignment = line.find(":=") != std::string_view::npos;
    bracket = line.front() == '[';
  }
  ++line_;
  frame_.setLine(line_);
  setLineText(line);
  if (bracket) {
    if (assignment) return std::nullopt;
    return renderValue(Value::text(std::string(line)));
  }
  try {
    Value v = again ? rt_.evalMacro(*again) : evaluate(line, assignment);
    if (assignment) return std::nullopt;
    if (Value* g = runVariable("G_REP", lineVar_, lineVarVersion_))
      *g = v;
    else
      rt_.assign("G_REP", v);
    if (v.isBlock()) runForEachRecord(v);
    return renderValue(v);
  } catch (const BreakException& b) {
    if (ErrorRef e = asError(b.value)) return renderError(*e);
    return "E\t0 Break";
  } catch (const QuitException&) {
    throw;
  } catch (...) {
    // A failure outside any function or block (a field read through the
    // seam, memory): the handler sees it, then the line ends.
    ErrorRef err = foreignError(std::current_exception(), line);
    err->canDefault = true;
    try {
      rt_.raise(err);
    } catch (const BreakException&) {
    }
    return renderError(*err);
  }
}

}  // namespace xb
