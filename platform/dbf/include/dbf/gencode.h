// General codes of the xBase family: the numbers an error object carries in
// genCode, with the description each is shown with. The one table of them:
// the engine maps its statuses onto these (errorInfo in status.h) and the
// runtime uses the same names (xb/error.h brings this namespace in).
#pragma once

#include <string_view>

namespace dbf::codes {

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
  kErrNoFunc = 12,    // undefined function
  kErrNoMethod = 13,  // no exported method / member
  kErrNoVar = 14,     // variable does not exist
  kErrNoAlias = 15,   // alias does not exist
  kErrNoVarMethod = 16,
  kErrDupAlias = 18,  // alias already in use
  kErrCreate = 20,    // create error
  kErrOpen = 21,      // open error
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
  kErrNoOrder = 36,     // work area not indexed / no such order
  kErrShared = 37,      // exclusive use required
  kErrUnlocked = 38,    // lock required
  kErrReadOnly = 39,    // write not allowed
  kErrAppendLock = 40,  // append lock failed
  kErrLock = 41,
};

constexpr std::string_view genCodeDescription(int genCode) {
  switch (genCode) {
    case kErrArg:
      return "Argument error";
    case kErrBound:
      return "Bound error";
    case kErrStrOverflow:
      return "String overflow";
    case kErrNumOverflow:
      return "Numeric overflow";
    case kErrZeroDiv:
      return "Zero divisor";
    case kErrNumErr:
      return "Numeric error";
    case kErrSyntax:
      return "Syntax error";
    case kErrCompTooComplex:
      return "Operation too complex";
    case kErrMem:
      return "Memory error";
    case kErrNoFunc:
      return "Undefined function";
    case kErrNoMethod:
      return "No exported method";
    case kErrNoVar:
      return "Variable does not exist";
    case kErrNoAlias:
      return "Alias does not exist";
    case kErrNoVarMethod:
      return "No exported variable";
    case kErrDupAlias:
      return "Alias already in use";
    case kErrCreate:
      return "Create error";
    case kErrOpen:
      return "Open error";
    case kErrClose:
      return "Close error";
    case kErrRead:
      return "Read error";
    case kErrWrite:
      return "Write error";
    case kErrPrint:
      return "Print error";
    case kErrUnsupported:
      return "Operation not supported";
    case kErrLimit:
      return "Limit exceeded";
    case kErrCorruption:
      return "Corruption detected";
    case kErrDataType:
      return "Data type error";
    case kErrDataWidth:
      return "Data width error";
    case kErrNoTable:
      return "Workarea not in use";
    case kErrNoOrder:
      return "Workarea not indexed";
    case kErrShared:
      return "Exclusive required";
    case kErrUnlocked:
      return "Lock required";
    case kErrReadOnly:
      return "Write not allowed";
    case kErrAppendLock:
      return "Append lock failed";
    case kErrLock:
      return "Lock failure";
    default:
      return "Unknown error";
  }
}

}  // namespace dbf::codes
