/*
 * Keeps report scripts in one text file, vkFuente.dbt, whose slices are listed in the table
 * vkFuente.dbf by name, start offset and length. Scripts move between the store and loose files
 * under FORMS\: includeScript brings one in, replacing an entry of the same name; extractScript
 * copies one out; emptyStore writes all of them out and empties the store. A rewrite holds the
 * directory exclusively through holdForRewrite and checks that the entries lie end to end in the
 * text. rewriteStore then swaps in a new text file by renaming and rewrites the directory,
 * restoring the old pair when a step fails. Readers open the directory shared and read-only, and
 * both kinds of use retry while another workstation holds it.
 */
#include "reports/store.h"

#include <chrono>
#include <memory>

#include "dbf/table.h"
#include "host/blanks.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/services.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirectory = "vkFuente.dbf";
constexpr const char* kText = "vkFuente.dbt";
constexpr const char* kIndex = "VKFUENTE.CDX";
// Work files beside vkFuente.dbt, under unique names: the new text while it
// is written, the old one while the new one takes its name.
constexpr const char* kNewTextSuffix = ".formato";
constexpr const char* kOldTextSuffix = ".dbk";
// Another workstation's rewrite takes moments: it is waited for, a tenth of
// a second between tries, for two seconds before the user is asked.
constexpr std::chrono::milliseconds kBusyPause{100};
constexpr int kTriesBeforeAsking = 20;

// A default StoreResult means success; this one carries Failed and the message.
StoreResult failed(std::string detail) { return {StoreOutcome::Failed, std::move(detail)}; }

// On failure why gets the status message and out is left unchanged.
bool hostPath(std::string_view windowsPath, fs::path* out, std::string* why) {
  auto p = host::resolve(windowsPath);
  if (!p) {
    *why = p.status().message();
    return false;
  }
  *out = *p;
  return true;
}

// Callers first check the name with isPlainScriptName, so the joined path stays inside FORMS.
std::string looseFile(std::string_view trimmedName) { return "FORMS\\" + std::string(trimmedName); }

// The buffer is sized to the file, then shrunk to the bytes actually read.
StoreResult readWhole(std::string_view windowsPath, std::string* text) {
  fs::path p;
  std::string why;
  if (!hostPath(windowsPath, &p, &why)) return failed(why);
  host::File f;
  if (host::Status s = f.open(p, host::Access::Read, host::Share::Shared); !s) return failed(s.message());
  auto size = f.size();
  if (!size) return failed(size.status().message());
  text->assign(static_cast<std::size_t>(*size), '\0');
  auto n = f.read(0, text->data(), text->size());
  if (!n) return failed(n.status().message());
  text->resize(*n);
  return {};
}

// CreateAlways starts from an empty file, and each failure of write, flush or close is reported.
StoreResult writeWhole(const fs::path& p, std::string_view text) {
  host::File f;
  if (host::Status s = f.open(p, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateAlways); !s)
    return failed(s.message());
  // Empty text skips the write and leaves an empty file.
  if (!text.empty())
    if (host::Status s = f.write(0, text.data(), text.size()); !s) return failed(s.message());
  if (host::Status s = f.flush(true); !s) return failed(s.message());
  if (host::Status s = f.close(); !s) return failed(s.message());
  return {};
}

StoreResult writeFile(std::string_view windowsPath, std::string_view text) {
  fs::path p;
  std::string why;
  if (!hostPath(windowsPath, &p, &why)) return failed(why);
  return writeWhole(p, text);
}

// Opens the directory for one use of the store (see the header): for a
// rewrite exclusively, else shared and read-only; waits while another
// workstation holds it.
StoreResult holdDirectory(bool rewrite, const AskAgain& again, std::unique_ptr<dbf::Table>* table) {
  fs::path p;
  std::string why;
  if (!hostPath(kDirectory, &p, &why)) return failed(why);
  dbf::OpenOptions o;
  o.exclusive = rewrite;
  o.readOnly = !rewrite;
  // Only sharing errors are retried; any other error fails at once. Every 20th try (two seconds)
  // it asks again, and a missing callback or a false answer gives Busy. Example: try 20 asks, a
  // yes continues to try 40.
  for (int tries = 1;; ++tries) {
    dbf::Status s = dbf::Table::open(p.string(), o, table);
    if (s) return {};
    if (s.code != dbf::Errc::sharing) return failed(s.message());
    if (tries % kTriesBeforeAsking == 0 && !(again && again())) return {StoreOutcome::Busy, s.message()};
    host::services().sleep(kBusyPause);
  }
}

struct Columns {
  // -1 marks a column that was not found.
  int name = -1, begin = -1, length = -1;
};

Columns columnsOf(const dbf::Table& t) {
  return {t.fieldIndex("NOMBRE"), t.fieldIndex("BEGIN"), t.fieldIndex("LENGTH")};
}

StoreResult readEntries(dbf::Table& t, std::vector<StoreEntry>* out) {
  const Columns c = columnsOf(t);
  // All three columns are required.
  if (c.name < 0 || c.begin < 0 || c.length < 0) return failed(std::string(kDirectory) + ": NOMBRE, BEGIN, LENGTH");
  out->clear();
  const std::uint32_t count = t.recCount();
  // Every record from 1 to recCount is read in record-number order.
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (dbf::Status s = t.go(n); !s) return failed(s.message());
    const double begin = t.getNumber(c.begin), length = t.getNumber(c.length);
    StoreEntry e;
    e.name = host::trimmed(t.getString(c.name));
    // Zero or negative numbers become 0 and fractions are truncated: 12.7 gives 12.
    e.begin = begin > 0 ? static_cast<std::uint64_t>(begin) : 0;
    e.length = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    out->push_back(std::move(e));
  }
  return {};
}

// The store held for a rewrite: its directory open exclusively, its entries
// and its whole text, checked.
struct HeldStore {
  std::unique_ptr<dbf::Table> directory;
  std::vector<StoreEntry> entries;
  std::string text;
};

// The directory stays open exclusively in store->directory until the HeldStore goes away.
// NotContiguous means the entries do not tile the text from offset 0.
StoreResult holdForRewrite(const AskAgain& again, HeldStore* store) {
  if (StoreResult r = holdDirectory(true, again, &store->directory); !r.ok()) return r;
  if (StoreResult r = readEntries(*store->directory, &store->entries); !r.ok()) return r;
  if (StoreResult r = readWhole(kText, &store->text); !r.ok()) return r;
  if (!entriesContiguous(store->entries, store->text.size())) return {StoreOutcome::NotContiguous, {}};
  return {};
}

// The held directory rewritten in place with entries.
StoreResult writeEntries(dbf::Table& t, const std::vector<StoreEntry>& entries) {
  const Columns c = columnsOf(t);
  // The table is zapped and refilled; the first failing step stops the loop, and names are stored
  // upper-cased.
  dbf::Status s = t.zap();
  for (std::size_t i = 0; s && i < entries.size(); ++i) {
    const StoreEntry& e = entries[i];
    s = t.appendBlank();
    if (s) s = t.putString(c.name, host::upper1252(e.name));
    if (s) s = t.putNumber(c.begin, static_cast<double>(e.begin));
    if (s) s = t.putNumber(c.length, static_cast<double>(e.length));
  }
  if (s) s = t.commit(true);
  return s ? StoreResult{} : failed(s.message());
}

void eraseQuietly(const fs::path& p) {
  std::error_code ec;
  // A missing file is ignored, and the error from exists is swallowed.
  if (fs::exists(p, ec)) host::eraseFile(p);
}

// The held store takes entries and text; the old pair comes back whole when
// anything fails on the way.
StoreResult rewriteStore(HeldStore& store, const std::vector<StoreEntry>& entries, std::string_view text) {
  fs::path current;
  std::string why;
  if (!hostPath(kText, &current, &why)) return failed(why);
  const fs::path fresh = host::uniqueNameBeside(current, kNewTextSuffix);
  const fs::path old = host::uniqueNameBeside(current, kOldTextSuffix);
  if (StoreResult r = writeWhole(fresh, text); !r.ok()) {
    eraseQuietly(fresh);
    return r;
  }
  if (host::Status s = host::renameFile(current, old); !s) {
    eraseQuietly(fresh);
    return failed(s.message());
  }
  if (host::Status s = host::renameFile(fresh, current); !s) {
    host::renameFile(old, current);
    eraseQuietly(fresh);
    return failed(s.message());
  }
  if (StoreResult r = writeEntries(*store.directory, entries); !r.ok()) {
    writeEntries(*store.directory, store.entries);
    host::renameFile(old, current, true);
    return r;
  }
  // The old text is erased only once the directory holds the new entries.
  eraseQuietly(old);
  // The index names the old records; the runner makes it again.
  if (auto index = host::resolve(kIndex)) eraseQuietly(*index);
  return {};
}

}  // namespace

// Rejects empty names, backslash, slash, colon and "..", so the name cannot leave FORMS. Example:
// "A..B" is rejected.
bool isPlainScriptName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

// Entries must start at 0, and each must begin where the previous one ends; trailing text past the
// last entry is allowed. Example: {0,10},{10,5} with size 20 is true, {0,10},{12,5} is false, and
// an empty list is true.
bool entriesContiguous(const std::vector<StoreEntry>& entries, std::uint64_t textSize) {
  std::uint64_t offset = 0;
  for (const StoreEntry& e : entries) {
    if (e.begin != offset) return false;
    offset += e.length;
  }
  return offset <= textSize;
}

StoreResult readDirectory(std::vector<StoreEntry>* out, const AskAgain& again) {
  std::unique_ptr<dbf::Table> t;
  if (StoreResult r = holdDirectory(false, again, &t); !r.ok()) return r;
  return readEntries(*t, out);
}

// The name is trimmed and upper-cased, and the loose file must exist. The text is rebuilt in
// directory order: a matching entry takes the script in its slot, the others are copied, and with
// no match the script is appended. The loose file is erased only after the rewrite succeeds.
StoreResult includeScript(std::string_view typed, const AskAgain& again) {
  const std::string name = host::upper1252(host::trimmed(typed));
  if (!isPlainScriptName(name)) return {StoreOutcome::BadName, {}};
  if (!host::fileExists(looseFile(name))) return {StoreOutcome::NoLooseScript, {}};
  std::string script;
  if (StoreResult r = readWhole(looseFile(name), &script); !r.ok()) return r;
  HeldStore store;
  if (StoreResult r = holdForRewrite(again, &store); !r.ok()) return r;

  std::vector<StoreEntry> entries;
  std::string text;
  bool replaced = false;
  for (const StoreEntry& e : store.entries) {
    // Begin is recomputed from the text built so far, which keeps the new entries contiguous.
    StoreEntry n{e.name, text.size(), e.length};
    // Every entry with the matching name gets the script.
    if (host::upper1252(e.name) == name) {
      text += script;
      n.length = script.size();
      replaced = true;
    } else {
      text.append(store.text, static_cast<std::size_t>(e.begin), static_cast<std::size_t>(e.length));
    }
    entries.push_back(std::move(n));
  }
  if (!replaced) {
    entries.push_back({name, text.size(), script.size()});
    text += script;
  }
  if (StoreResult r = rewriteStore(store, entries, text); !r.ok()) return r;
  // The exclusive hold is released before the loose file is erased.
  store.directory.reset();

  fs::path loose;
  std::string why;
  if (!hostPath(looseFile(name), &loose, &why)) return failed(why);
  if (host::Status s = host::eraseFile(loose); !s) return failed(s.message());
  return {};
}

// Opens the directory shared; the first matching entry's bytes at begin are copied to FORMS\name.
// NotStored when no entry matches.
StoreResult extractScript(std::string_view typed, const AskAgain& again) {
  const std::string name = host::upper1252(host::trimmed(typed));
  if (!isPlainScriptName(name)) return {StoreOutcome::BadName, {}};
  std::unique_ptr<dbf::Table> directory;
  if (StoreResult r = holdDirectory(false, again, &directory); !r.ok()) return r;
  std::vector<StoreEntry> entries;
  if (StoreResult r = readEntries(*directory, &entries); !r.ok()) return r;
  for (const StoreEntry& e : entries) {
    if (host::upper1252(e.name) != name) continue;
    fs::path p;
    std::string why;
    if (!hostPath(kText, &p, &why)) return failed(why);
    host::File f;
    if (host::Status s = f.open(p, host::Access::Read, host::Share::Shared); !s) return failed(s.message());
    std::string text(static_cast<std::size_t>(e.length), '\0');
    auto n = f.read(e.begin, text.data(), text.size());
    if (!n) return failed(n.status().message());
    text.resize(*n);
    return writeFile(looseFile(name), text);
  }
  return {StoreOutcome::NotStored, {}};
}

// All names are checked before any file is written. A write failing part-way leaves the earlier
// files written and the store unchanged; written counts the files written.
StoreResult emptyStore(int* written, const AskAgain& again) {
  if (written) *written = 0;
  HeldStore store;
  if (StoreResult r = holdForRewrite(again, &store); !r.ok()) return r;
  for (const StoreEntry& e : store.entries)
    if (!isPlainScriptName(e.name)) return {StoreOutcome::BadName, e.name};
  // Every script is out in FORMS\ before the store is emptied.
  for (const StoreEntry& e : store.entries) {
    std::string text =
        emptiedText(store.text.substr(static_cast<std::size_t>(e.begin), static_cast<std::size_t>(e.length)));
    if (StoreResult r = writeFile(looseFile(e.name), text); !r.ok()) return r;
    if (written) ++*written;
  }
  // An empty entry list and empty text leave the store empty.
  return rewriteStore(store, {}, {});
}

// Repeatedly turns three CR LF pairs into two, strips trailing CR LF and CR LF blank, trims, then
// pads with a blank to an even length. Example: "AB\r\n\r\n\r\nC\r\n" gives "AB\r\n\r\nC", seven
// bytes, padded to eight.
std::string emptiedText(std::string text) {
  for (std::size_t p; (p = text.find("\r\n\r\n\r\n")) != std::string::npos;) text.erase(p, 2);
  while (text.ends_with("\r\n")) text.resize(text.size() - 2);
  while (text.ends_with("\r\n ")) text.resize(text.size() - 3);
  text = host::trimmed(text);
  if (text.size() % 2 == 1) text += ' ';
  return text;
}

}  // namespace reports
