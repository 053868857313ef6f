// The functions an expression read from a file may call (see registry.h):
// text, number and date functions, field access and the helpers index keys
// are built with. Whatever writes, opens, moves a work area, changes a
// setting, prints, or evaluates a text or block it is handed stays out.
// Names not registered in a runtime are skipped.
#include <iterator>

#include "xb/lib.h"
#include "xb/registry.h"

namespace xb {
namespace {

const char* const kPureFunctions[] = {
    // text
    "STR",
    "STRZERO",
    "VAL",
    "TRANSFORM",
    "SUBSTR",
    "LEFT",
    "RIGHT",
    "AT",
    "RAT",
    "LEN",
    "UPPER",
    "LOWER",
    "TRIM",
    "RTRIM",
    "LTRIM",
    "ALLTRIM",
    "PADR",
    "PADL",
    "PADC",
    "SPACE",
    "REPLICATE",
    "CHR",
    "ASC",
    "STUFF",
    "STRTRAN",
    "ISDIGIT",
    "ISALPHA",
    "ISUPPER",
    "ISLOWER",
    "DESCEND",
    // numbers
    "ROUND",
    "INT",
    "ABS",
    "MAX",
    "MIN",
    "MOD",
    "SQRT",
    "EXP",
    "LOG",
    // dates
    "DATE",
    "CTOD",
    "DTOC",
    "DTOS",
    "STOD",
    "YEAR",
    "MONTH",
    "DAY",
    "DOW",
    "CMONTH",
    "CDOW",
    // values
    "VALTYPE",
    "EMPTY",
    // the current record and its table
    "FIELDGET",
    "FIELDNAME",
    "FIELD",
    "FIELDPOS",
    "FCOUNT",
    "RECNO",
    "RECCOUNT",
    "LASTREC",
    "DELETED",
    "EOF",
    "BOF",
    "FOUND",
    "ALIAS",
    "USED",
};

}  // namespace

void markPureFunctions(FunctionRegistry& r) { r.markPure(kPureFunctions); }

}  // namespace xb
