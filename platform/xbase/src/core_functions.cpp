// Functions that belong to the evaluator itself rather than to the library.
#include "xb/error.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {

namespace {

// Type(cExpression): "U", "UE", "UI" or the type letter.
Value fnType(Runtime& rt, Args& a) { return Value::text(rt.typeOf(a.text(1))); }

// Break([xValue]): leaves the protected call in progress.
Value fnBreak(Runtime&, Args& a) { throw BreakException{a[1]}; }

// ErrorBlock([bNew]) -> the block installed before the call. An argument
// that is no block changes nothing.
Value fnErrorBlock(Runtime& rt, Args& a) {
  if (!a[1].isBlock()) return rt.errorBlock();
  return rt.setErrorBlock(a[1]);
}

// ProcName([nLevel]) / ProcLine([nLevel]): the running frame's name and line
// (level 0), or a caller's; "" and 0 beyond the outermost frame.
const FrameInfo* frameAt(Runtime& rt, Args& a) {
  long long level = a.optInt(1, 0);
  const auto& frames = rt.frames();
  if (level < 0 || level >= static_cast<long long>(frames.size())) return nullptr;
  return &frames[frames.size() - 1 - static_cast<std::size_t>(level)];
}

Value fnProcName(Runtime& rt, Args& a) {
  const FrameInfo* f = frameAt(rt, a);
  return Value::text(f ? f->name : std::string());
}

Value fnProcLine(Runtime& rt, Args& a) {
  const FrameInfo* f = frameAt(rt, a);
  return Value::integer(f ? f->line : 0);
}

const FunctionEntry kCoreFunctions[] = {
    {"TYPE", fnType},         {"BREAK", fnBreak},       {"ERRORBLOCK", fnErrorBlock},
    {"PROCNAME", fnProcName}, {"PROCLINE", fnProcLine},
};

}  // namespace

// The call stack as it reads: an index key may name where it runs.
const char* const kPureCore[] = {"PROCNAME", "PROCLINE"};

void registerCoreFunctions(FunctionRegistry& r) {
  r.add(kCoreFunctions);
  r.markPure(kPureCore);
}

}  // namespace xb
