/*
 * Writes and reads a flat binary store of named variables: each record is a 32-byte header holding
 * an upper-cased name of up to ten characters, a type byte at offset 11 and size bytes at 16 and
 * 17, then the value's bytes, and one end mark closes the run. encodeMem and decodeMem convert
 * between MemVar lists and those bytes. saveMem picks variables from a runtime by mask before
 * writing, and restoreMem reads the file and assigns only to variables the runtime already has.
 * File failures are raised through the runtime, whose answer can ask for a retry.
 */
#include "shell/memfile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "host/file.h"
#include "host/paths.h"
#include "xb/error.h"
#include "xb/lib_areas.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace shell {
namespace {

// Names fill the first kNameLen bytes of each header and the rest stays zero apart from the type
// and size bytes.
constexpr std::size_t kHeader = 32;
constexpr std::size_t kNameLen = 10;
// decodeMem never reads this byte: a single trailing byte is shorter than a header, so its loop
// simply ends there.
constexpr unsigned char kEndMark = 0x1A;

// Stores the double's bit pattern least significant byte first whatever the host byte order, and
// loadDouble reverses it.
void storeDouble(std::string& out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

double loadDouble(const unsigned char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Width of a number with no width of its own, as Str() shows it: at least
// ten integer positions, more when the number needs them.
int numberWidth(const xb::Value& v) {
  // Example: -1234.5 with 2 decimals and no width gives 4 digits plus 1 for the sign, raised to
  // 10, plus 3 for point and decimals, so 13. The cap keeps the result inside the one header byte
  // it is written to.
  int dec = std::max(0, v.decimals());
  if (v.width() > 0) return v.width();
  double a = std::fabs(v.asNumber());
  int digits = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
  if (v.asNumber() < 0) ++digits;
  int w = std::max(10, digits) + (dec > 0 ? dec + 1 : 0);
  return std::min(w, 255);
}

std::string upperAscii(std::string_view s) { return xb::upperName(s); }

// Offers retry and default to the handler, and sets *retry only when the answer is Retry.
void raiseFileError(xb::Runtime& rt, int gen, const host::Status& st, std::string_view file, const char* op,
                    bool* retry) {
  xb::ErrorRef err = xb::hostError(gen, st, op, file);
  err->canRetry = true;
  err->canDefault = true;
  *retry = rt.raise(err).answer == xb::Runtime::Answer::Retry;
}

// The file of a Windows-style path, created anew with `bytes`.
host::Status writeWhole(std::string_view windowsPath, const std::string& bytes) {
  auto path = host::resolve(windowsPath);
  if (!path) return path.status();
  host::File f;
  // Any earlier file is replaced, and the first failing step's status is returned with the later
  // steps skipped.
  host::Status st = f.open(*path, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateAlways);
  if (st) st = f.write(0, bytes.data(), bytes.size());
  if (st) st = f.close();
  return st;
}

host::Status readWhole(std::string_view windowsPath, std::string* bytes) {
  auto path = host::resolve(windowsPath);
  if (!path) return path.status();
  host::File f;
  host::Status st = f.open(*path, host::Access::Read, host::Share::Shared);
  if (!st) return st;
  auto size = f.size();
  if (!size) return size.status();
  // The buffer is sized to the file and then cut to the count actually read, so a short read
  // yields a shorter string rather than trailing NULs.
  bytes->assign(static_cast<std::size_t>(*size), '\0');
  auto got = f.read(0, bytes->data(), bytes->size());
  if (!got) return got.status();
  bytes->resize(*got);
  return {};
}

}  // namespace

// Any other type is refused, and both encodeMem and saveMem skip such variables.
bool memStorable(const xb::Value& v) {
  switch (v.type()) {
    case xb::Type::Text:
      return v.asText().size() < kMemMaxText;
    case xb::Type::Number:
    case xb::Type::Date:
    case xb::Type::Logical:
      return true;
    default:
      return false;
  }
}

std::string encodeMem(const std::vector<MemVar>& vars) {
  std::string out;
  for (const MemVar& m : vars) {
    if (!memStorable(m.value)) continue;
    std::string head(kHeader, '\0');
    std::string name = upperAscii(m.name).substr(0, kNameLen);
    std::memcpy(head.data(), name.data(), name.size());
    std::string body;
    switch (m.value.type()) {
      case xb::Type::Text: {
        // The stored length counts the closing NUL and is split little-endian over bytes 16 and
        // 17, so "AB" stores 3.
        std::size_t len = m.value.asText().size() + 1;
        head[11] = static_cast<char>(0xC3);
        head[16] = static_cast<char>(len & 0xFF);
        head[17] = static_cast<char>((len >> 8) & 0xFF);
        body = m.value.asText();
        body.push_back('\0');
        break;
      }
      case xb::Type::Number: {
        // The width goes in byte 16 and the decimals, clamped to one byte, go in byte 17.
        int dec = std::clamp(m.value.decimals(), 0, 255);
        head[11] = static_cast<char>(0xCE);
        head[16] = static_cast<char>(numberWidth(m.value));
        head[17] = static_cast<char>(dec);
        storeDouble(body, m.value.asNumber());
        break;
      }
      case xb::Type::Date:
        head[11] = static_cast<char>(0xC4);
        // Dates store their day number as a double, and dates and logicals both put 1 in byte 16.
        head[16] = 1;
        storeDouble(body, static_cast<double>(m.value.asDate()));
        break;
      case xb::Type::Logical:
        head[11] = static_cast<char>(0xCC);
        head[16] = 1;
        body.push_back(m.value.asLogical() ? 1 : 0);
        break;
      default:
        break;
    }
    out += head;
    out += body;
  }
  out.push_back(static_cast<char>(kEndMark));
  return out;
}

// damaged may be null; on a malformed record the records read so far are returned, with *damaged
// set when it was given.
std::vector<MemVar> decodeMem(std::string_view bytes, bool* damaged) {
  std::vector<MemVar> out;
  if (damaged) *damaged = false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t pos = 0, n = bytes.size();
  auto fail = [&] {
    if (damaged) *damaged = true;
    return out;
  };
  // Fewer than 32 remaining bytes, the end mark included, end decoding without flagging damage.
  while (n - pos >= kHeader) {
    const unsigned char* h = p + pos;
    std::size_t nameLen = 0;
    while (nameLen < 11 && h[nameLen] != 0) ++nameLen;
    MemVar m;
    m.name = upperAscii(std::string_view(reinterpret_cast<const char*>(h), std::min(nameLen, kNameLen)));
    // The top bit of the type byte is ignored before the letter is matched.
    char type = static_cast<char>(h[11] & 0x7F);
    pos += kHeader;
    std::size_t left = n - pos;
    switch (type) {
      case 'C': {
        std::size_t len = h[16] | (static_cast<std::size_t>(h[17]) << 8);
        if (len > left) return fail();
        std::string_view s(reinterpret_cast<const char*>(p + pos), len);
        // The stored length counts the closing NUL; a writer that left it
        // out still reads back whole.
        if (!s.empty() && s.back() == '\0') s.remove_suffix(1);
        m.value = xb::Value::text(std::string(s));
        pos += len;
        break;
      }
      case 'N': {
        if (left < 8) return fail();
        int dec = h[17];
        int width = h[16];
        m.value = xb::Value::number(loadDouble(p + pos), width, dec);
        pos += 8;
        break;
      }
      case 'D': {
        if (left < 8) return fail();
        double jd = loadDouble(p + pos);
        // A non-finite, non-positive or oversized day number becomes date 0, and any fraction is
        // truncated.
        m.value = xb::Value::date(std::isfinite(jd) && jd > 0 && jd < 1e8 ? static_cast<std::int32_t>(jd) : 0);
        pos += 8;
        break;
      }
      case 'L': {
        if (left < 1) return fail();
        m.value = xb::Value::logical(p[pos] != 0);
        pos += 1;
        break;
      }
      default:
        return fail();
    }
    out.push_back(std::move(m));
  }
  return out;
}

// Example: mask "A*C" against "ABC": A matches, the star records mi 1 and mark 1, B fails against
// C, so the match backtracks to mark 2, and C matches, giving true.
bool memMaskMatch(std::string_view mask, std::string_view name) {
  // Unlike a file mask, "?" always takes one character and "." is plain.
  // Iterative match with one backtrack point for the last "*".
  std::string m = upperAscii(mask), s = upperAscii(name);
  std::size_t mi = 0, si = 0, star = std::string::npos, mark = 0;
  while (si < s.size()) {
    if (mi < m.size() && (m[mi] == '?' || m[mi] == s[si])) {
      ++mi;
      ++si;
    } else if (mi < m.size() && m[mi] == '*') {
      star = mi++;
      mark = si;
    } else if (star != std::string::npos) {
      mi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == '*') ++mi;
  return mi == m.size();
}

// Names that match the mask are kept when include is true and names that do not match are kept
// when it is false. Unknown or unstorable variables and duplicates are dropped, and sorting makes
// the file alphabetical.
host::Status saveMem(xb::Runtime& rt, std::string_view windowsPath, std::string_view mask,
                     const std::vector<std::string>& names, bool include) {
  std::vector<std::string> chosen;
  for (const std::string& n : names) {
    std::string up = upperAscii(n);
    if (memMaskMatch(mask, up) != include) continue;
    const xb::Value* v = rt.findVariable(up);
    if (!v || !memStorable(*v)) continue;
    if (std::find(chosen.begin(), chosen.end(), up) == chosen.end()) chosen.push_back(up);
  }
  std::sort(chosen.begin(), chosen.end());
  std::vector<MemVar> vars;
  for (const std::string& n : chosen) vars.push_back({n, *rt.findVariable(n)});
  std::string bytes = encodeMem(vars);

  // The write is repeated for as long as the handler answers Retry; otherwise the failing status
  // is returned.
  while (true) {
    host::Status st = writeWhole(windowsPath, bytes);
    if (st) return st;
    bool retry = false;
    raiseFileError(rt, xb::kErrCreate, st, windowsPath, "SAVE", &retry);
    if (!retry) return st;
  }
}

std::vector<std::string> restoreMem(xb::Runtime& rt, std::string_view windowsPath, std::string_view mask) {
  std::string bytes;
  // If the read fails and no retry is asked for, nothing is assigned and the list is empty.
  while (true) {
    host::Status st = readWhole(windowsPath, &bytes);
    if (st) break;
    bool retry = false;
    raiseFileError(rt, xb::kErrOpen, st, windowsPath, "RESTORE", &retry);
    if (!retry) return {};
  }

  std::vector<std::string> restored;
  // The damage flag is not requested, so a truncated file quietly restores the records that come
  // before the damage.
  for (MemVar& m : decodeMem(bytes)) {
    if (!memMaskMatch(mask, m.name)) continue;
    xb::Value* v = rt.findVariable(m.name);
    // Restore never creates variables; names the runtime lacks are skipped.
    if (!v) continue;
    *v = std::move(m.value);
    restored.push_back(m.name);
  }
  return restored;
}

// With a null nameSource the save writes only the end mark. The arguments are the file, an
// optional mask defaulting to "*" and an optional include flag defaulting to true.
void registerMemFunctions(xb::Runtime& rt, std::vector<std::string> (*nameSource)(xb::Runtime&)) {
  rt.functions().add("__MVSAVE", [nameSource](xb::Runtime& r, xb::Args& a) -> xb::Value {
    std::string file = a.text(1);
    std::string mask = a.optText(2, "*");
    bool include = a.optLogical(3, true);
    saveMem(r, file, mask, nameSource ? nameSource(r) : std::vector<std::string>{}, include);
    return {};
  });
  rt.functions().add("__MVRESTORE", [](xb::Runtime& r, xb::Args& a) -> xb::Value {
    // Restore always uses the "*" mask, so every readable record whose variable exists is
    // assigned.
    restoreMem(r, a.text(1), "*");
    return {};
  });
}

}  // namespace shell
