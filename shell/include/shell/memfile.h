// Memory-variable files (.mem): named values of types C N D L, written and
// read by name mask. The printer parameters live in one (DrnParam.mem).
//
// Layout (little-endian), one record per variable, then one byte 0x1A:
//
//   OFFSET SIZE DESCRIPTION
//   0      10   name, upper case, at most 10 characters, NUL-filled
//   10     1    0 (the name's terminator when it is 10 long)
//   11     1    type letter with bit 0x80 set: 0xC3 C, 0xCE N, 0xC4 D, 0xCC L
//                (readers also take the plain letter)
//   12     4    0
//   16     1    C: low byte of the value length (NUL included)
//                N: total width (integer width + decimals + 1 when decimals)
//                D, L: 1
//   17     1    C: high byte of the value length; N: decimals; D, L: 0
//   18     14   0
//   32     ...  value: C the text and one NUL; N an IEEE double; D the Julian
//                day number as an IEEE double; L one byte, 1 true, 0 false
//
// Reading stops when fewer than 32 bytes remain (the 0x1A ends the loop), and
// at a record whose value would run past the end or whose type is unknown:
// such a file is damaged and its rest cannot be framed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/status.h"
#include "xb/value.h"

namespace xb {
class Runtime;
}

namespace shell {

struct MemVar {
  std::string name;  // upper case, at most 10 characters
  xb::Value value;   // C N D or L
};

// Texts this long or longer are left out of a file.
inline constexpr std::size_t kMemMaxText = 32767;

// True when a value of this type has a place in a .mem file (and a text is
// short enough).
bool memStorable(const xb::Value& v);

// The bytes of a file holding vars, in the given order; values that are not
// storable are left out. Names are upper-cased and cut to 10 characters.
std::string encodeMem(const std::vector<MemVar>& vars);

// The records of a file's bytes. *damaged (when given) is set when the
// records end before the end mark in a way no writer leaves behind.
std::vector<MemVar> decodeMem(std::string_view bytes, bool* damaged = nullptr);

// Name masks of the SAVE/RESTORE kind: '*' any run, '?' one character,
// compared without regard to case ("lParm*" takes "LPARMIMPNR").
bool memMaskMatch(std::string_view mask, std::string_view name);

// Writes every name of `names` that matches `mask` (or, with include false,
// does not match it) and is a visible variable with a storable value, in
// alphabetical order. The file is created anew. A failure to create or write
// raises the runtime's create/write error (retry tries again); the returned
// status tells the caller how it ended.
host::Status saveMem(xb::Runtime& rt, std::string_view windowsPath, std::string_view mask,
                     const std::vector<std::string>& names, bool include = true);

// Reads a file into the variables that exist and whose names match `mask`
// (other names would become privates of the reader and vanish with it, so
// they have no effect). A missing or unreadable file raises the runtime's
// open/read error. Returns the names restored.
std::vector<std::string> restoreMem(xb::Runtime& rt, std::string_view windowsPath, std::string_view mask = "*");

// __MVSAVE(cFile, cMask, lInclude) and __MVRESTORE(cFile, lAdditive).
// Saving takes its names from the given source (the runtime cannot list its
// variables); restoring is always additive: variables absent from the file
// keep their values.
void registerMemFunctions(xb::Runtime& rt, std::vector<std::string> (*nameSource)(xb::Runtime&));

}  // namespace shell
