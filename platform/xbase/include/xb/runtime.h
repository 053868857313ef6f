// The interpreter context: variables with dynamic scope, named frames,
// settings, the error hook, the output hook, the function registry and the
// work areas that expressions see.
//
// Variables
//   PUBLIC variables live for the run. PRIVATE variables live on one stack;
//   each Frame remembers the stack height when it opened and, when it closes,
//   drops everything above it. So a routine's privates are visible to all it
//   calls and vanish when it returns; a newer private of the same name hides
//   the older one (and any public) while it lives. Names compare without case.
//   Reading an undeclared name raises general code 14 (retryable); assigning
//   one creates a private of the running frame.
//   References returned by findVariable() stay valid while the variable lives
//   (creating or dropping other variables does not move it).
//
// Frames
//   The runtime opens a base frame "MAIN". Native routines open a Frame under
//   their xBase name (so their privates live in these tables and the error
//   report lists them); script runners set the frame's line. Frames nest
//   strictly (RAII). Code blocks run in the frame that calls them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "xb/areas.h"
#include "xb/error.h"
#include "xb/registry.h"
#include "xb/value.h"

namespace xb {

// SET state, as the program's start-up leaves it.
struct Settings {
  bool exact = false;   // "ABC" = "AB" is true while off
  bool deleted = true;  // deleted records hidden
  bool softSeek = false;
  bool exclusive = false;  // tables open shared
  std::string dateFormat = "dd-mm-yyyy";
  bool century = true;
  int epoch = 1950;  // two-digit years 50..99 -> 1950.., 00..49 -> 2000..
  int decimals = 2;  // decimals of a division result
  bool fixed = false;
  // Output switches; the library's line output writes to the ones that are on.
  bool console = true;
  bool printer = false;
  bool alternate = false;
  std::string alternateFile;
  std::string printerFile;
};

enum class Channel { Console, Printer, Alternate };

// A compiled expression. Evaluate it any number of times; it resolves field
// positions once per work-area layout and functions once.
class Expr {
 public:
  virtual ~Expr() = default;
  virtual Value eval(Runtime& rt) const = 0;
  virtual const std::string& source() const = 0;
  // True when the expression is a plain name (variable or field): the only
  // kind that Type() reports "U" for when undefined.
  virtual bool isPlainName() const = 0;
};
using ExprRef = std::shared_ptr<const Expr>;

struct FrameInfo {
  std::string name;           // xBase name, upper case ("EJECUTAR")
  int line = 0;               // current line, 0 when not tracked
  std::vector<Value> params;  // parameters as registered
  std::size_t privateMark = 0;
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // --- variables -------------------------------------------------------
  // The visible variable of that name (innermost private, else public), or null.
  Value* findVariable(std::string_view name);
  bool isVariable(std::string_view name) { return findVariable(name) != nullptr; }
  // Reads a variable; undeclared raises code 14, which only a retry
  // answers (reads again).
  Value variable(std::string_view name);
  // Assigns the visible variable, or creates a private of the running frame.
  void assign(std::string_view name, Value v);
  // New private of the running frame, hiding any outer one; starts NIL.
  Value& declarePrivate(std::string_view name);
  Value& declarePrivate(std::string_view name, Value v);
  // The public variable; created (with .F., as PUBLIC does) when missing.
  Value& declarePublic(std::string_view name);
  Value& declarePublic(std::string_view name, Value v);
  // Removes the visible variable of that name (the newest private, else the
  // public); an outer private of the same name becomes visible again.
  // False when there was none.
  bool release(std::string_view name);
  // Bumped whenever a variable is created or dropped.
  std::uint64_t variablesVersion() const { return varVersion_; }
  // Every visible variable once (for memory-variable files and the error
  // report): the visible privates, oldest first, then the publics that no
  // private hides, in creation order.
  struct VisibleVariable {
    const std::string& name;  // upper case
    Value& value;
    bool isPublic;
  };
  void forEachVisible(const std::function<void(const VisibleVariable&)>& fn);

  // --- frames ----------------------------------------------------------
  const std::vector<FrameInfo>& frames() const { return frames_; }
  FrameInfo& currentFrame() { return frames_.back(); }

  // --- functions -------------------------------------------------------
  FunctionRegistry& functions() { return functions_; }
  // Calls a registered function (code 12 when unknown).
  Value callFunction(std::string_view name, std::vector<Value>& args, std::vector<Value*>* refs = nullptr);
  // Evaluates a block with arguments (code 13, EVAL, when v is no block).
  Value evalBlock(const Value& block, std::vector<Value> args = {});

  // --- expressions -----------------------------------------------------
  // Compiles; a syntax error raises code 7 (the parser's message in cargo)
  // through the handler and, whatever the handler answers, returns null.
  ExprRef compile(std::string_view text);
  // Compiles without raising; null and *error set on a syntax error.
  static ExprRef tryCompile(std::string_view text, std::string* error = nullptr);
  // Compiles a text read from a file (an index key or FOR condition): only
  // the functions this runtime's registry marks pure, no macro,
  // assignment or message to an object; null and *error set otherwise.
  ExprRef tryCompileData(std::string_view text, std::string* error = nullptr) const;
  Value eval(const ExprRef& e) { return e->eval(*this); }
  // Compiles (through a small cache) and evaluates: the macro operator.
  Value evalText(std::string_view text);
  // evalText() in two steps, for a caller that runs one text again and
  // again (a script line): the compiled form through the same cache (null
  // and *error set on a syntax error), then its evaluation as a macro.
  ExprRef macro(std::string_view text, std::string* error = nullptr);
  Value evalMacro(const Expr& e);
  // Type() of an expression text: "U" undefined name or NIL, "UE" syntax
  // error, "UI" evaluation error, else the type letter. Never calls the
  // error handler; assignments inside the text do take effect.
  std::string typeOf(std::string_view text);
  // Data that must never run as code: a number, a text, .T./.F., NIL, an
  // array literal of those (nested), or a sum of such texts and CHR(n).
  // False (and out untouched) for anything else.
  static bool parseLiteral(std::string_view text, Value& out);

  // --- errors ----------------------------------------------------------
  // The error block receives the error object; see error.h for answers.
  // Returns the previous block. NIL removes it.
  Value setErrorBlock(Value block);
  const Value& errorBlock() const { return errorBlock_; }
  enum class Answer { Retry, Default, Substitute };
  struct Outcome {
    Answer answer;
    Value value;  // the substitute
  };
  // Hands err to the error block and returns its answer. Throws
  // BreakException(error object) when no block is installed or the answer
  // is not allowed by the error's flags. Increments err->tries.
  Outcome raise(const ErrorRef& err);
  // Convenience for sites that can only substitute: returns the substitute.
  Value raiseForValue(const ErrorRef& err);
  // Inside a catch (...) at a native boundary (a function call, a method,
  // a code block): the C++ exception in flight, which is neither Break nor
  // Quit, raised as a runtime error (foreignError below, can-substitute);
  // returns the handler's substitute, or ends in Break as raise() does.
  Value raiseForeign(std::string_view operation);

  // --- settings and outputs -------------------------------------------
  Settings& settings() { return settings_; }
  // Receives line output for a channel that is on (the library decides
  // which channels are on). Null discards.
  std::function<void(Channel, std::string_view)> output;

  // --- work areas ------------------------------------------------------
  void setWorkAreas(WorkAreas* areas) { areas_ = areas; }
  WorkAreas* workAreas() const { return areas_; }

  // State of a layer above (the library's file handles, ...), one object
  // per type, made on first use and living as long as the runtime.
  template <class T>
  T& extension();

 private:
  friend class Frame;
  struct Private {
    std::string name;  // upper case
    Value value;
    long long shadowed = -1;  // index of the older private of that name
    bool live = true;
  };
  Value* findPrivate(const std::string& upper);
  void popPrivatesTo(std::size_t mark);

  std::deque<Private> privates_;
  std::unordered_map<std::string, long long> privateTop_;  // name -> newest index
  std::unordered_map<std::string, Value> publics_;
  std::vector<std::string> publicOrder_;
  std::uint64_t varVersion_ = 1;
  std::vector<FrameInfo> frames_;
  FunctionRegistry functions_;
  Value errorBlock_;
  int handlerDepth_ = 0;
  Settings settings_;
  WorkAreas* areas_ = nullptr;
  std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;
  std::array<std::pair<const std::type_info*, void*>, 4> recentExtensions_{};
  std::size_t nextRecent_ = 0;
  struct MacroCache;
  std::unique_ptr<MacroCache> macroCache_;

 public:
  // Internal to the evaluator: while > 0, raise() throws detail::QuietError
  // instead of calling the handler (Type()).
  int quietDepth = 0;
  // Internal to the evaluator: nesting of block calls and macro
  // evaluations. A cycle (a block that evaluates itself) raises "Limit
  // exceeded" (code 31) at kMaxNesting instead of exhausting the stack.
  static constexpr int kMaxNesting = 400;
  int nesting = 0;
  void enterNested(std::string_view what);
  void leaveNested() { --nesting; }
};

// A named frame: opened by a native routine (or a script line runner) and
// closed when it goes out of scope, dropping the privates created under it.
class Frame {
 public:
  Frame(Runtime& rt, std::string name, std::vector<Value> params = {});
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  void setLine(int line);

 private:
  Runtime& rt_;
  std::size_t depth_;
};

namespace detail {
// Thrown by raise() inside Type(). It is a Break, so a protected boundary
// (the engine's key evaluation, a script line) that catches Break stops it
// there instead of letting it cross code that only expects Break.
struct QuietError : BreakException {
  ErrorRef error;
};
}  // namespace detail

// The error object for a C++ exception that is neither Break nor Quit (a
// resource error, std::runtime_error, std::bad_alloc ...): a memory error
// for bad_alloc, otherwise general code 0 with the exception's text as the
// description. Only Break and Quit cross xBase frames; every other
// exception becomes one of these at the nearest boundary (function call,
// method, code block, script line), so the error handler sees it.
ErrorRef foreignError(std::exception_ptr e, std::string_view operation);

// Runs a native part (a registered function, an object's method, a block):
// Break, Quit and ArgSubstitute pass; any other exception leaving it is
// raised as a runtime error here and the handler's substitute is the result.
template <class F>
Value nativeBoundary(Runtime& rt, std::string_view operation, F&& fn) {
  try {
    return fn();
  } catch (const BreakException&) {
    throw;
  } catch (const QuitException&) {
    throw;
  } catch (const ArgSubstitute&) {
    throw;
  } catch (...) {
    return rt.raiseForeign(operation);
  }
}

// A protected call: runs fn; a Break that leaves it ends only fn (false is
// returned and *breakValue gets the Break's value, the error object when an
// error caused it). QuitException passes through. Script lines and the GUI's
// event handlers run inside one.
template <class F>
bool protectedCall(F&& fn, Value* breakValue = nullptr) {
  try {
    fn();
    return true;
  } catch (const BreakException& b) {
    if (breakValue) *breakValue = b.value;
    return false;
  }
}

template <class T>
T& Runtime::extension() {
  // The last few types are known by the address of their type_info; the
  // map compares types properly (one type may have two addresses across
  // shared libraries).
  const std::type_info* key = &typeid(T);
  for (const auto& [k, p] : recentExtensions_)
    if (k == key) return *static_cast<T*>(p);
  auto& slot = extensions_[std::type_index(*key)];
  if (!slot) slot = std::make_shared<T>();
  recentExtensions_[nextRecent_] = {key, slot.get()};
  nextRecent_ = (nextRecent_ + 1) % recentExtensions_.size();
  return *static_cast<T*>(slot.get());
}

// Type(), Break(), ErrorBlock(), ProcName() and ProcLine(), which every
// runtime has (registered by the constructor).
void registerCoreFunctions(FunctionRegistry& r);

// Upper-cases ASCII letters only (names are ASCII; text bytes above 0x7F are
// left alone).
std::string upperName(std::string_view s);

}  // namespace xb
