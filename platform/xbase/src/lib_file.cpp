// Low-level file functions over the host layer: Windows-style names, the
// Windows sharing rules (a file open elsewhere cannot be erased or renamed),
// and FError() with the Windows error number of the last call.
//
// FOpen modes: the low two bits choose the access (0 read, 1 write, 2 read
// and write; write-only opens read and write); the share bits 0x10, 0x20 and
// 0x30 open exclusively, 0x40 shared, and 0 (compatibility) shares a file
// opened for reading and keeps one opened for writing to itself.
#include <map>
#include <vector>

#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "lib_internal.h"
#include "xb/lib.h"
#include "xb/lib_date.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace xb {
namespace {

// Keeps a per-runtime table of open files keyed by integer handles and implements the file
// functions over the host layer. FOpen and FCreate go through openWith, which resolves the name,
// opens a host file and files it under the next handle number. FRead, FReadStr, FWrite, FSeek and
// FClose find their entry through handleArg. Reads and writes pass each entry's own position to
// the host and then advance it; FSeek moves it. Most functions that reach the host store its
// status code in the shared lastError, which FError returns.
struct OpenFile {
  host::File file;
  // The host read and write calls take an explicit offset, so the position of each handle is kept
  // here and not by the host file.
  std::uint64_t pos = 0;
};

struct Files {
  std::map<long long, OpenFile> open;
  // The counter only increases and handles are never reused, so a closed handle stays invalid for
  // the rest of the run.
  long long next = 5;  // the first free handle of the DOS days
  // Set from the host status of the most recent call that records one; FSeek sets it to 0 on
  // success, and handleArg sets it to the invalid-handle code.
  int lastError = 0;
};

// The state lives in a runtime extension, so each Runtime has its own handle table and its own
// last error.
Files& files(Runtime& rt) { return rt.extension<Files>(); }

// Resolves a Windows-style name; on failure records the error and returns false.
bool resolveName(Files& f, const std::string& name, std::filesystem::path& out) {
  // Trailing blanks are trimmed first, so "DATA.TXT   " resolves the same as "DATA.TXT".
  auto r = host::resolve(lib::rtrim(name));
  if (!r) {
    f.lastError = r.status().code();
    return false;
  }
  out = *r;
  return true;
}

Value openWith(Runtime& rt, const std::string& name, host::Access access, host::Share share, host::Disposition disp) {
  Files& f = files(rt);
  std::filesystem::path path;
  if (!resolveName(f, name, path)) return Value::integer(-1);
  OpenFile of;
  // lastError takes the open status whether or not the open succeeds.
  host::Status st = of.file.open(path, access, share, disp);
  f.lastError = st.code();
  if (!st) return Value::integer(-1);
  // A handle number is taken only after a successful open, so failed opens use up no numbers.
  long long h = f.next++;
  f.open.emplace(h, std::move(of));
  return Value::integer(h);
}

OpenFile* handleArg(Runtime& rt, Args& a) {
  Files& f = files(rt);
  auto it = f.open.find(a.integer(1));
  if (it == f.open.end()) {
    f.lastError = host::win::kInvalidHandle;
    return nullptr;
  }
  return &it->second;
}

Value fnFOpen(Runtime& rt, Args& a) {
  const std::string& name = a.text(1);
  long long mode = a.optInt(2, 0);
  // Any nonzero access value opens for reading and writing: modes 1, 2 and 3 all give ReadWrite.
  host::Access access = (mode & 3) == 0 ? host::Access::Read : host::Access::ReadWrite;
  long long shareBits = mode & 0x70;
  host::Share share = host::Share::Shared;
  // For example 0x12 is exclusive and 0x42 is shared; 0x50 and 0x70 match no case and stay shared,
  // and mode 1 (share bits 0, write) becomes exclusive on the next line.
  if (shareBits == 0x10 || shareBits == 0x20 || shareBits == 0x30) share = host::Share::Exclusive;
  if (shareBits == 0 && access == host::Access::ReadWrite) share = host::Share::Exclusive;
  return openWith(rt, name, access, share, host::Disposition::OpenExisting);
}

Value fnFCreate(Runtime& rt, Args& a) {
  // The file is opened exclusively for reading and writing with the CreateAlways disposition.
  return openWith(rt, a.text(1), host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateAlways);
}

Value fnFClose(Runtime& rt, Args& a) {
  OpenFile* of = handleArg(rt, a);
  if (!of) return Value::logical(false);
  Files& f = files(rt);
  host::Status st = of->file.close();
  f.lastError = st.code();
  // The entry is erased even when close fails, so the handle becomes invalid either way and the
  // call returns .F.
  f.open.erase(a.integer(1));
  return Value::logical(st.isOk());
}

// Reads up to n bytes at the file position.
bool readBytes(Runtime& rt, OpenFile& of, std::size_t n, std::string& out) {
  // The buffer is sized for n bytes and cut back to the count the host reports, so a short read at
  // end of file returns fewer bytes. The position advances only by that count.
  out.assign(n, '\0');
  auto r = of.file.read(of.pos, out.data(), n);
  files(rt).lastError = r.status().code();
  if (!r) {
    out.clear();
    return false;
  }
  out.resize(*r);
  of.pos += *r;
  return true;
}

// FRead(nHandle, @cBuffer, nBytes): the bytes land at the start of the
// buffer passed by reference, never beyond its length.
Value fnFRead(Runtime& rt, Args& a) {
  OpenFile* of = handleArg(rt, a);
  long long n = a.integer(3);
  Value* buf = a.ref(2);
  // The buffer comes from the reference, or else from the value passed; with neither, it is empty,
  // so nothing is read.
  std::string current = buf && buf->isText() ? buf->asText() : (a[2].isText() ? a[2].asText() : std::string());
  if (!of) return Value::integer(0);
  // Example: with a 5-byte buffer, n = 10 reads 5 bytes, n = 3 reads 3, and n <= 0 reads none.
  std::size_t want = n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), current.size());
  std::string data;
  if (!readBytes(rt, *of, want, data)) return Value::integer(0);
  // Only the prefix is overwritten: reading "xy" into "ABCDE" gives "xyCDE".
  current.replace(0, data.size(), data);
  a.setRef(2, Value::text(std::move(current)));
  return Value::integer(static_cast<long long>(data.size()));
}

// FReadStr(nHandle, nBytes): up to nBytes, ending before a zero byte.
Value fnFReadStr(Runtime& rt, Args& a) {
  OpenFile* of = handleArg(rt, a);
  long long n = a.integer(2);
  if (!of || n <= 0) return Value::text("");
  // This raises the string-overflow error before the buffer is allocated when n exceeds kMaxText.
  lib::checkLength(rt, a, static_cast<std::size_t>(n));
  std::string data;
  std::uint64_t start = of->pos;
  if (!readBytes(rt, *of, static_cast<std::size_t>(n), data)) return Value::text("");
  std::size_t zero = data.find('\0');
  if (zero != std::string::npos) {
    data.resize(zero);
    // The position goes back to the zero byte itself. Example: reading "AB\0CD" at position 10
    // returns "AB" and leaves the position at 12, so the next read starts at the zero byte.
    of->pos = start + zero;
  }
  return Value::text(std::move(data));
}

Value fnFWrite(Runtime& rt, Args& a) {
  OpenFile* of = handleArg(rt, a);
  const std::string& text = a.text(2);
  std::size_t n = text.size();
  if (a.has(3)) {
    long long k = a.integer(3);
    // Example: with "HELLO", k = 3 writes "HEL", k = 10 writes all 5 bytes, and k <= 0 writes
    // none.
    n = k <= 0 ? 0 : std::min(n, static_cast<std::size_t>(k));
  }
  if (!of) return Value::integer(0);
  host::Status st = of->file.write(of->pos, text.data(), n);
  files(rt).lastError = st.code();
  if (!st) return Value::integer(0);
  of->pos += n;
  return Value::integer(static_cast<long long>(n));
}

// FSeek(nHandle, nOffset, [nOrigin]): 0 from the start, 1 from the current
// position, 2 from the end. A position before the start is refused.
Value fnFSeek(Runtime& rt, Args& a) {
  OpenFile* of = handleArg(rt, a);
  long long off = a.integer(2);
  long long origin = a.optInt(3, 0);
  if (!of) return Value::integer(-1);
  long long base = 0;
  // Any origin other than 1 or 2 counts from the start.
  if (origin == 1)
    base = static_cast<long long>(of->pos);
  else if (origin == 2) {
    auto size = of->file.size();
    if (!size) {
      files(rt).lastError = size.status().code();
      return Value::integer(-1);
    }
    base = static_cast<long long>(*size);
  }
  long long target = base + off;
  // Example: at position 5, FSeek(h, -10, 1) gives -5; the position stays 5, and 5 is returned
  // with an error code.
  if (target < 0) {
    files(rt).lastError = host::win::kInvalidParameter;
    return Value::integer(static_cast<long long>(of->pos));
  }
  // A successful seek clears the last error, even though it makes no host call.
  files(rt).lastError = 0;
  of->pos = static_cast<std::uint64_t>(target);
  return Value::integer(target);
}

Value fnFError(Runtime& rt, Args&) { return Value::integer(files(rt).lastError); }

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

Value fnFile(Runtime& rt, Args& a) {
  std::string name = lib::rtrim(a.text(1));
  if (name.empty()) return Value::logical(false);
  // A plain name only tests for existence and leaves lastError unchanged.
  if (!hasWildcard(name)) return Value::logical(host::fileExists(name));
  // A mask with * or ? is listed, and the result is .T. when at least one entry matches.
  auto list = host::listDirectory(name);
  files(rt).lastError = list.status().code();
  return Value::logical(list && !list->empty());
}

Value fnFErase(Runtime& rt, Args& a) {
  Files& f = files(rt);
  std::filesystem::path path;
  if (!resolveName(f, a.text(1), path)) return Value::integer(-1);
  host::Status st = host::eraseFile(path);
  f.lastError = st.code();
  return Value::integer(st ? 0 : -1);
}

Value fnFRename(Runtime& rt, Args& a) {
  Files& f = files(rt);
  std::filesystem::path from, to;
  // The check short-circuits, so when the source fails to resolve, its error is kept and the
  // destination is never resolved.
  if (!resolveName(f, a.text(1), from) || !resolveName(f, a.text(2), to)) return Value::integer(-1);
  host::Status st = host::renameFile(from, to);
  f.lastError = st.code();
  return Value::integer(st ? 0 : -1);
}

Value fnMemoRead(Runtime& rt, Args& a) {
  Files& f = files(rt);
  std::filesystem::path path;
  if (!resolveName(f, a.text(1), path)) return Value::text("");
  OpenFile of;
  // The file is opened on a local entry that never enters the handle table, so reading it does not
  // move any FOpen position.
  host::Status st = of.file.open(path, host::Access::Read, host::Share::Shared);
  f.lastError = st.code();
  if (!st) return Value::text("");
  auto size = of.file.size();
  if (!size) {
    f.lastError = size.status().code();
    return Value::text("");
  }
  // A file larger than kMaxText raises the string-overflow error before the read buffer is
  // allocated.
  lib::checkLength(rt, a, static_cast<std::size_t>(*size));
  std::string data;
  // The result is not checked: a failed read clears data, so "" is returned and lastError holds
  // the read's code.
  readBytes(rt, of, static_cast<std::size_t>(*size), data);
  return Value::text(std::move(data));
}

Value fnMemoWrit(Runtime& rt, Args& a) {
  Files& f = files(rt);
  const std::string& text = a.text(2);
  std::filesystem::path path;
  if (!resolveName(f, a.text(1), path)) return Value::logical(false);
  OpenFile of;
  host::Status st =
      of.file.open(path, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateAlways);
  // Each step runs only when the previous one succeeded, so lastError ends up holding the first
  // failing step's code, or the close status.
  if (st) st = of.file.write(0, text.data(), text.size());
  if (st) st = of.file.close();
  f.lastError = st.code();
  return Value::logical(st.isOk());
}

// Directory([cMask], [cAttributes]): one {name, size, date, time, attributes}
// per entry; folders only when cAttributes holds "D".
Value fnDirectory(Runtime& rt, Args& a) {
  std::string mask = a.has(1) ? lib::rtrim(a.text(1)) : std::string();
  // A missing or all-blank mask lists everything.
  if (mask.empty()) mask = "*.*";
  std::string attrs = a.has(2) ? a.text(2) : std::string();
  // "D" or "d" anywhere in the attribute text turns folders on.
  bool folders = attrs.find_first_of("dD") != std::string::npos;
  Value out = Value::newArray();
  auto list = host::listDirectory(mask, folders);
  files(rt).lastError = list.status().code();
  if (!list) return out;
  for (const host::DirEntry& e : *list) {
    char time[16];
    // Each field is taken modulo 100, so the text always has the form "HH:MM:SS" and fits the
    // 16-byte buffer.
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", e.modified.hour % 100, e.modified.minute % 100,
                  e.modified.second % 100);
    std::string attr;
    // Letters appear in the order R, H, D, A; a read-only archived file gives "RA".
    if (e.attributes & host::attr::kReadOnly) attr += 'R';
    if (e.attributes & host::attr::kHidden) attr += 'H';
    if (e.attributes & host::attr::kDirectory) attr += 'D';
    if (e.attributes & host::attr::kArchive) attr += 'A';
    out.items().push_back(arrayOf({
        Value::text(e.name),
        Value::number(static_cast<double>(e.size)),
        Value::date(date::toJulian(e.modified.year, e.modified.month, e.modified.day)),
        Value::text(time),
        Value::text(attr),
    }));
  }
  return out;
}

const FunctionEntry kFileFunctions[] = {
    {"FOPEN", fnFOpen},       {"FCREATE", fnFCreate},     {"FCLOSE", fnFClose},   {"FREAD", fnFRead},
    {"FREADSTR", fnFReadStr}, {"FWRITE", fnFWrite},       {"FSEEK", fnFSeek},     {"FERROR", fnFError},
    {"FILE", fnFile},         {"FERASE", fnFErase},       {"FRENAME", fnFRename}, {"MEMOREAD", fnMemoRead},
    {"MEMOWRIT", fnMemoWrit}, {"DIRECTORY", fnDirectory},
};

}  // namespace

// Adds every name and function pair in kFileFunctions to the registry.
void registerFileFunctions(FunctionRegistry& r) { r.add(kFileFunctions); }

}  // namespace xb
