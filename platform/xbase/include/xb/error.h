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

#include "xb/value.h"

namespace xb {

// General codes of the xBase family.
enum GenCode : int {
    kErrArg = 1,          // argument error
    kErrBound = 2,        // array index out of range
    kErrStrOverflow = 3,  // string too long
    kErrNumOverflow = 4,  // numeric overflow
    kErrZeroDiv = 5,      // zero divisor
    kErrNumErr = 6,       // numeric error
    kErrSyntax = 7,       // syntax error
    kErrCompTooComplex = 8,
    kErrMem = 11,
    kErrNoFunc = 12,      // undefined function
    kErrNoMethod = 13,    // no exported method / member
    kErrNoVar = 14,       // variable does not exist
    kErrNoAlias = 15,     // alias does not exist
    kErrNoVarMethod = 16,
    kErrCreate = 20,      // create error
    kErrOpen = 21,        // open error
    kErrClose = 22,
    kErrRead = 23,
    kErrWrite = 24,
    kErrPrint = 25,
    kErrUnsupported = 30,
    kErrLimit = 31,
    kErrCorruption = 32,  // corruption detected
    kErrDataType = 33,    // data type error (field assignment)
    kErrDataWidth = 34,   // data width error
    kErrNoTable = 35,     // work area not in use
    kErrNoOrder = 36,
    kErrShared = 37,      // exclusive use required
    kErrUnlocked = 38,    // lock required
    kErrReadOnly = 39,    // write not allowed
    kErrAppendLock = 40,  // append lock failed
    kErrLock = 41,
};

// The description the runtime gives each general code ("Argument error", ...).
std::string_view genCodeDescription(int genCode);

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
    int tries = 0;            // how often the site has raised it already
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
