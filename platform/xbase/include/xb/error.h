// Run-time errors: the error object, the handler's answer, the non-local exits.
//
// A raising site builds an Error and calls Runtime::raise() (runtime.h). The
// runtime calls the one installed error block with the error object; the
// block's return value is the answer:
//   .T.                      retry         (only when canRetry)
//   .F.                      default       (only when canDefault): the site
//                                          fails softly, e.g. an open returns
//                                          false
//   any other value          substitute    (only when canSubstitute): the value
//                                          becomes the operation's result
// An answer the error does not allow, or an error with no block installed,
// ends the operation with Break(error object): the enclosing protected call
// (a script line, an event handler, xbrun's line) receives it.
// The error object is an Object: xBase code reads and assigns its members
// (e:genCode, e:description, e:canRetry, ...), as the handler's report does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbf/gencode.h"
#include "xb/value.h"

namespace xb {

// General codes of the xBase family (kErrArg, kErrOpen, ...) and
// genCodeDescription(): the one table in dbf/gencode.h, which the engine's
// statuses map onto too.
using namespace dbf::codes;

enum Severity : int { kSevWarning = 1, kSevError = 2, kSevCatastrophic = 3 };

class Error final : public Object {
 public:
  int genCode = 0;
  int osCode = 0;
  int severity = kSevError;
  std::string subSystem = "BASE";
  int subCode = 0;
  std::string description;  // defaults to genCodeDescription(genCode) when empty
  std::string fileName;
  std::string operation;    // the function, operator or name that failed
  std::vector<Value> args;  // arguments of the operation, when it had some
  bool hasArgs = false;     // distinguishes "no argument list" from an empty one
  bool canRetry = false;
  bool canDefault = false;
  bool canSubstitute = false;
  int tries = 0;  // how often the site has raised it already
  Value cargo;

  Error() = default;
  Error(int gen, std::string op, std::string desc = {});

  std::string className() const override { return "ERROR"; }
  // Members (any case): GENCODE OSCODE SEVERITY SUBSYSTEM SUBCODE DESCRIPTION
  // FILENAME OPERATION ARGS CANRETRY CANDEFAULT CANSUBSTITUTE TRIES CARGO;
  // each readable and assignable ("_GENCODE").
  Value send(Runtime& rt, std::string_view message, std::vector<Value>& args) override;

  // "BASE/1003  Variable does not exist: X" style one-liner for logs and tools.
  std::string summary() const;
};
using ErrorRef = std::shared_ptr<Error>;

// The error object behind a Value, or null when the value is no error object.
ErrorRef asError(const Value& v);

// Non-local exits: the only C++ exceptions that cross xBase frames.
// Break carries a value (the error object when it comes from an error);
// the nearest protected call (a script line, an event handler) catches it.
struct BreakException {
  Value value;
};
// Ends the program; main() (or the GUI's top level) catches it and exits.
struct QuitException {
  int exitCode = 0;
};

}  // namespace xb
