// Memo text functions: line breaks and the lines of a text laid out in a
// given width, as reports print memo fields.
//
// A hard return is CR LF; a soft return is 0x8D LF, which an editor puts
// where it wrapped a line. Laying out lines drops soft returns (the text is
// wrapped anew) and expands tabs to the next tab stop.
#include <algorithm>
#include <string>
#include <string_view>

#include "lib_internal.h"
#include "xb/lib.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {
namespace {

constexpr char kSoftCR = static_cast<char>(0x8D);

// Replaces each CR LF by `hard` and each soft return by `soft`.
std::string translateReturns(std::string_view s, std::string_view hard, std::string_view soft) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i + 1 < s.size() && s[i + 1] == '\n' && (s[i] == '\r' || s[i] == kSoftCR)) {
      out += s[i] == '\r' ? hard : soft;
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// HardCR(c): soft returns become hard ones.
Value fnHardCR(Runtime&, Args& a) { return Value::text(translateReturns(a.text(1), "\r\n", "\r\n")); }

// MemoTran(c, [cHard = ";"], [cSoft = " "]): hard and soft returns replaced
// by the first byte of each replacement ("" replaces by nothing).
Value fnMemoTran(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  std::string hard = a.optText(2, ";").substr(0, 1);
  std::string soft = a.optText(3, " ").substr(0, 1);
  return Value::text(translateReturns(s, hard, soft));
}

struct Layout {
  std::size_t width = 79;
  std::size_t tab = 4;
  bool wrap = true;
};

// The classic argument rules: a line length of 4 to 254 (default 79), a tab
// size below the line length (default 4), word wrap on unless .F. is given.
Layout layoutArgs(Args& a, int widthArg, int tabArg, int wrapArg) {
  Layout l;
  l.width = static_cast<std::size_t>(std::clamp(a.optInt(widthArg, 79), 4LL, 254LL));
  l.tab = static_cast<std::size_t>(std::clamp(a.optInt(tabArg, 4), 1LL, static_cast<long long>(l.width) - 1));
  l.wrap = a.optLogical(wrapArg, true);
  return l;
}

// Reads the line that starts at `pos` into `out` (tabs expanded, no padding)
// and returns where the next line starts. With word wrap a line too long
// for the width breaks after its last blank (a blank at the break itself is
// dropped), or at the width when it holds none; without, the rest up to the
// next hard return is skipped.
std::size_t nextLine(std::string_view s, std::size_t pos, const Layout& l, std::string& out) {
  out.clear();
  std::size_t blankOut = std::string::npos;  // out's length just after its last blank
  std::size_t blankPos = 0;                  // where the text goes on after that blank
  while (pos < s.size()) {
    const char c = s[pos];
    if (pos + 1 < s.size() && s[pos + 1] == '\n') {
      if (c == '\r') return pos + 2;
      if (c == kSoftCR) {
        pos += 2;
        continue;
      }
    }
    const std::size_t cols = c == '\t' ? l.tab - out.size() % l.tab : 1;
    if (out.size() + cols > l.width) {
      if (!l.wrap) {
        std::size_t hard = s.find("\r\n", pos);
        return hard == std::string_view::npos ? s.size() : hard + 2;
      }
      if (c == ' ' || c == '\t') return pos + 1;
      if (blankOut != std::string::npos) {
        out.resize(blankOut);
        return blankPos;
      }
      return pos;
    }
    out.append(cols, c == '\t' ? ' ' : c);
    ++pos;
    if (c == ' ' || c == '\t') {
      blankOut = out.size();
      blankPos = pos;
    }
  }
  return pos;
}

// MLCount(c, [nLineLength], [nTabSize], [lWrap]): the number of lines; a
// hard return at the very end starts no further line.
Value fnMLCount(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  Layout l = layoutArgs(a, 2, 3, 4);
  std::string line;
  long long n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) pos = nextLine(s, pos, l, line);
  return Value::integer(n);
}

// MemoLine(c, [nLineLength], [nLineNumber = 1], [nTabSize], [lWrap]): that
// line padded with blanks to the line length; "" past the last line.
Value fnMemoLine(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  Layout l = layoutArgs(a, 2, 4, 5);
  long long wanted = a.optInt(3, 1);
  if (wanted < 1) return Value::text("");
  std::string line;
  std::size_t pos = 0;
  for (long long n = 1; pos < s.size(); ++n) {
    pos = nextLine(s, pos, l, line);
    if (n == wanted) {
      line.resize(l.width, ' ');
      return Value::text(std::move(line));
    }
  }
  return Value::text("");
}

// MLPos(c, nLineLength, nLine, [nTabSize], [lWrap]): the position of that
// line's first byte in c, laid out as MemoLine lays it out; Len(c) + 1 past
// the last line, 1 for a line number below 1.
Value fnMLPos(Runtime&, Args& a) {
  const std::string& s = a.text(1);
  Layout l = layoutArgs(a, 2, 4, 5);
  long long wanted = a.optInt(3, 1);
  std::string line;
  std::size_t pos = 0;
  for (long long n = 1; n < wanted && pos < s.size(); ++n) pos = nextLine(s, pos, l, line);
  return Value::integer(static_cast<long long>(pos) + 1);
}

const FunctionEntry kMemoFunctions[] = {
    {"HARDCR", fnHardCR},     {"MEMOTRAN", fnMemoTran}, {"MLCOUNT", fnMLCount},
    {"MEMOLINE", fnMemoLine}, {"MLPOS", fnMLPos},
};

}  // namespace

// All of them only compute a text or a number from their arguments.
const char* const kPureMemo[] = {"HARDCR", "MEMOTRAN", "MLCOUNT", "MEMOLINE", "MLPOS"};

void registerMemoFunctions(FunctionRegistry& r) {
  r.add(kMemoFunctions);
  r.markPure(kPureMemo);
}

}  // namespace xb
