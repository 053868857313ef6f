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

const FunctionEntry kCoreFunctions[] = {
    {"TYPE", fnType},
    {"BREAK", fnBreak},
};

}  // namespace

void registerCoreFunctions(FunctionRegistry& r) { r.add(kCoreFunctions); }

}  // namespace xb
