/*
 * Brings an installation folder up to what the program expects, adding only what is missing. All
 * three sources are parsed before anything is written. Then come the folders, the DRNBASES.INI
 * catalogue, vkUsers.dbf, CodChar.dbf, the DATA line tables, BACKUP.LST and the guide, in that
 * order; the first error stops the rest, and each addition is appended to InstallResult::done.
 * Every presence check goes through findNoCase, so a file in another letter case counts as
 * present. New tables are built through createTable, which removes a half-made table on failure;
 * existing tables are opened exclusively and only appended to.
 */
#include "install.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>

#include "dbf/table.h"
#include "formlines.h"
#include "structures.h"
#include "host/blanks.h"

namespace setup {

namespace {

// CodChar.dbf: the sequence as an expression text and its three-letter kind.
// 40 characters hold the longest sequence the renderer knows (four CHR terms).
const dbf::Structure kCodCharStructure = {{"CODCHAR", 'C', 40, 0}, {"TYPE", 'C', 3, 0}};

// The cast to unsigned char keeps bytes above 127 valid arguments to toupper.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

using host::rtrimmed;

// The entry of folder whose name equals name without regard to letter case,
// as the program finds its files.
std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& folder, std::string_view name) {
  // The exact name is tried first, which saves a directory scan. Otherwise the first entry whose
  // upper-cased name matches is returned, in the order the directory lists them. A folder that
  // cannot be read yields no entries and so nullopt.
  std::error_code ec;
  if (std::filesystem::exists(folder / name, ec)) return folder / name;
  std::string wanted = upper(name);
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (upper(entry.path().filename().string()) == wanted) return entry.path();
  return std::nullopt;
}

// Copies name, type, length and decimals of each field, keeping their order.
dbf::Structure toDbf(const std::vector<Field>& fields) {
  dbf::Structure out;
  for (const Field& f : fields) out.push_back({f.name, f.type, f.len, f.dec});
  return out;
}

// Error text in the form "what: message".
std::string fail(const std::string& what, const dbf::Status& s) { return what + ": " + s.message(); }

// Creates a table and fills it through fill(table); on failure the half-made
// files are removed so the next run starts clean.
template <class Fill>
std::string createTable(const std::filesystem::path& path, const dbf::Structure& structure, Fill fill) {
  // The steps are: create, open exclusively, fill, commit, close.
  if (dbf::Status s = dbf::Table::create(path.string(), structure); !s) return fail("create", s);
  std::unique_ptr<dbf::Table> t;
  dbf::OpenOptions o;
  o.exclusive = true;
  dbf::Status s = dbf::Table::open(path.string(), o, &t);
  // Each step runs only while the status is still good, so s keeps the first failure.
  if (s) s = fill(*t);
  if (s) s = t->commit(true);
  // close runs whenever the table was opened, even after a failed fill. Its status replaces s only
  // when nothing failed before it.
  if (t) {
    dbf::Status c = t->close();
    if (s) s = c;
  }
  // Both the table and its memo file are removed, so the next run's findNoCase does not take a
  // broken table as present.
  if (!s) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(dbf::memoPathFor(path.string()), ec);
    return fail(path.filename().string(), s);
  }
  return {};
}

// Fields are looked up by name, so the catalogue's field order does not matter. Each template
// becomes one record: ARCHIVO gets its upper-cased name and ESTRUCTURA the memo renderEstructura
// makes from its fields. With an empty list only the flush runs.
dbf::Status appendCatalogue(dbf::Table& t, const std::vector<const Structure*>& templates) {
  int archivo = t.fieldIndex("ARCHIVO");
  int estructura = t.fieldIndex("ESTRUCTURA");
  if (archivo < 0 || estructura < 0)
    return dbf::Status::make(dbf::Errc::badArgument, t.path(), "catalogue", "ARCHIVO or ESTRUCTURA missing");
  for (const Structure* s : templates) {
    if (dbf::Status st = t.appendBlank(); !st) return st;
    if (dbf::Status st = t.putString(archivo, upper(s->name)); !st) return st;
    if (dbf::Status st = t.putMemo(estructura, renderEstructura(s->fields)); !st) return st;
  }
  return t.flush();
}

// The catalogue: created with every template, or given the templates it lacks.
std::string prepareCatalogue(const std::filesystem::path& folder, const std::vector<Structure>& all,
                             std::vector<std::string>& done) {
  // The catalogue's own layout comes from the parsed structures and must be a table entry, not a
  // template.
  const Structure* own = findStructure(all, "DRNBASES.INI");
  if (!own || own->kind != StructureKind::Table) return "structures: no table DRNBASES.INI";
  std::vector<const Structure*> templates;
  for (const Structure& s : all)
    if (s.kind == StructureKind::Template) templates.push_back(&s);

  auto existing = findNoCase(folder, "DRNBASES.INI");
  if (!existing) {
    std::string err = createTable(folder / "DRNBASES.INI", toDbf(own->fields),
                                  [&](dbf::Table& t) { return appendCatalogue(t, templates); });
    // The count is of templates written; with 14 templates the line reads "DRNBASES.INI (14
    // estructuras)".
    if (err.empty()) done.push_back("DRNBASES.INI (" + std::to_string(templates.size()) + " estructuras)");
    return err;
  }
  // Existing entries stay as they are, even when they differ from ours.
  std::unique_ptr<dbf::Table> t;
  dbf::OpenOptions o;
  o.exclusive = true;
  if (dbf::Status s = dbf::Table::open(existing->string(), o, &t); !s) return fail("DRNBASES.INI", s);
  int archivo = t->fieldIndex("ARCHIVO");
  if (archivo < 0) return "DRNBASES.INI: no field ARCHIVO";
  std::set<std::string> present;
  // Records are numbered from 1. Deleted records are skipped, so a template whose entry is only
  // marked deleted is added again as a new record.
  for (uint32_t r = 1; r <= t->recCount(); ++r) {
    if (dbf::Status s = t->go(r); !s) return fail("DRNBASES.INI", s);
    // Names are trimmed of their padding and upper-cased, so an entry typed in lower case still
    // matches its template.
    if (!t->deleted()) present.insert(upper(rtrimmed(t->getString(archivo))));
  }
  std::vector<const Structure*> missing;
  for (const Structure* s : templates)
    if (!present.count(upper(s->name))) missing.push_back(s);
  // Even with nothing missing this still flushes, commits and closes the table.
  dbf::Status s = appendCatalogue(*t, missing);
  if (s) s = t->commit(true);
  dbf::Status c = t->close();
  // Reports the first failing status: s when it failed, otherwise close's.
  if (!s || !c) return fail("DRNBASES.INI", s ? c : s);
  for (const Structure* m : missing) done.push_back("DRNBASES.INI: " + m->name);
  return {};
}

// A fixed table, created empty (or with rows) when missing.
std::string prepareTable(const std::filesystem::path& folder, const std::string& fileName,
                         const dbf::Structure& structure, const std::vector<CodCharRow>* rows,
                         std::vector<std::string>& done) {
  // A table of that name in any letter case counts as present and is left untouched; its fields
  // are not checked.
  if (findNoCase(folder, fileName)) return {};
  std::string err = createTable(folder / fileName, structure, [&](dbf::Table& t) {
    // Without rows the table is created empty, as vkUsers.dbf and vkFuente.dbf are.
    if (!rows) return dbf::Status::Ok();
    for (const CodCharRow& row : *rows) {
      if (dbf::Status s = t.appendBlank(); !s) return s;
      // Fields are addressed by position: 0 and 1 are CODCHAR and TYPE in kCodCharStructure's
      // order.
      if (dbf::Status s = t.putString(0, row.code); !s) return s;
      if (dbf::Status s = t.putString(1, row.type); !s) return s;
    }
    return t.flush();
  });
  if (err.empty()) done.push_back(fileName);
  return err;
}

dbf::Status appendLines(dbf::Table& t, const LineTable& lines) {
  // All four fields must exist before any record is added, so a table of another layout gets no
  // partial rows.
  const int concepto = t.fieldIndex("CONCEPTO"), item = t.fieldIndex("ITEM"), color = t.fieldIndex("COLOR"),
            total = t.fieldIndex("LSUMA");
  if (concepto < 0 || item < 0 || color < 0 || total < 0)
    return dbf::Status::make(dbf::Errc::badArgument, t.path(), "line definitions",
                             "CONCEPTO, ITEM, COLOR or LSUMA missing");
  for (const FormLine& l : lines.lines) {
    if (dbf::Status s = t.appendBlank(); !s) return s;
    if (dbf::Status s = t.putString(concepto, l.concepto); !s) return s;
    if (dbf::Status s = t.putString(item, l.item); !s) return s;
    if (dbf::Status s = t.putString(color, l.color); !s) return s;
    if (dbf::Status s = t.putLogical(total, l.total); !s) return s;
  }
  return t.flush();
}

// The line-definition tables under DATA\: created when missing, filled when
// empty (the program's first start may have created them from the catalogue
// before the lines were known); a table that holds lines is left alone.
std::string prepareLineTables(const std::filesystem::path& folder, const std::vector<Structure>& all,
                              const std::vector<LineTable>& tables, std::vector<std::string>& done) {
  // Without line definitions nothing is needed, not even the BDFORMU1.INI template.
  if (tables.empty()) return {};
  // Every line table takes its fields from the BDFORMU1.INI template.
  const Structure* s = findStructure(all, "BDFORMU1.INI");
  if (!s) return "structures: no template BDFORMU1.INI";
  auto data = findNoCase(folder, "DATA");
  // DATA must already exist; prepareInstallation makes it before this step.
  if (!data) return (folder / "DATA").string() + ": missing";
  for (const LineTable& lines : tables) {
    // The shown name is the source's file name even when the existing file differs in case, e.g.
    // "DATA\BdFormu9.dbf (4 líneas)" for a table found as BDFORMU9.DBF.
    const std::string what = "DATA\\" + lines.file + " (" + std::to_string(lines.lines.size()) + " líneas)";
    auto existing = findNoCase(*data, lines.file);
    if (!existing) {
      std::string err =
          createTable(*data / lines.file, toDbf(s->fields), [&](dbf::Table& t) { return appendLines(t, lines); });
      // Stops at the first failure; tables already made in this loop stay.
      if (!err.empty()) return err;
      done.push_back(what);
      continue;
    }
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    if (dbf::Status st = dbf::Table::open(existing->string(), o, &t); !st) return fail(lines.file, st);
    // A table holding any record is closed unchanged, so lines a user wrote are never replaced.
    if (t->recCount() > 0) {
      if (dbf::Status c = t->close(); !c) return fail(lines.file, c);
      continue;
    }
    dbf::Status st = appendLines(*t, lines);
    if (st) st = t->commit(true);
    dbf::Status c = t->close();
    if (!st || !c) return fail(lines.file, st ? c : st);
    done.push_back(what);
  }
  return {};
}

// The guide the first-run notice and the printer dialog show, written when
// missing; a guide the installation already has (perhaps its own) stays.
std::string prepareGuide(const std::filesystem::path& folder, std::string_view guide, std::vector<std::string>& done) {
  // An empty guide adds nothing, not even the JPG folder.
  if (guide.empty()) return {};
  return preparePages(folder, {{"impresora01.rtf", std::string(guide)}}, done);
}

}  // namespace

std::optional<std::vector<CodCharRow>> parseCodChar(std::string_view text, std::string* error) {
  std::vector<CodCharRow> rows;
  int lineNo = 0;
  // Prefixes the error with the current line number, which counts blank and comment lines too.
  auto bad = [&](const std::string& what) -> std::optional<std::vector<CodCharRow>> {
    if (error) *error = std::to_string(lineNo) + ": " + what;
    return std::nullopt;
  };
  std::size_t pos = 0;
  // The condition is <= so that a last line without a trailing newline is still read; the breaks
  // at end == text.size() leave the loop. Empty text gives no rows.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    // A '#' anywhere starts a comment that runs to the end of the line.
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::vector<std::string> words;
    // Splits the line into words at runs of whitespace.
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      std::size_t b = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      if (i > b) words.push_back(line.substr(b, i - b));
    }
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    if (words.size() != 2) return bad("expected CODCHAR and TYPE");
    const std::string& code = words[0];
    // CHR(n)+CHR(n)...: a control byte in every sequence keeps decoding
    // finite. The last term may be a range CHR(a..b): one row per byte.
    std::vector<int> prefix;
    // lo stays -1 while no range term has been seen.
    int lo = -1, hi = -1;
    std::size_t p = 0;
    while (true) {
      if (code.compare(p, 4, "CHR(") != 0) return bad("not a CHR(n) sequence: " + code);
      // close == p + 4 rejects an empty term "CHR()".
      std::size_t close = code.find(')', p);
      if (close == std::string::npos || close == p + 4) return bad("not a CHR(n) sequence: " + code);
      std::string term = code.substr(p + 4, close - p - 4);
      std::size_t dots = term.find("..");
      std::vector<std::string> numbers = {term};
      // "1..3" splits into "1" and "3"; a term without ".." is a single number.
      if (dots != std::string::npos) numbers = {term.substr(0, dots), term.substr(dots + 2)};
      std::vector<int> values;
      for (const std::string& digits : numbers) {
        // At most three digits are checked before stoi is called, so stoi can neither overflow nor
        // throw. Values over 255 are then refused.
        if (digits.empty() || digits.size() > 3 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(digits) > 255)
          return bad("not a byte: " + digits);
        values.push_back(std::stoi(digits));
      }
      p = close + 1;
      const bool last = p == code.size();
      // A range ends the sequence. "CHR(27)+CHR(9..3)" fails on 9 > 3, and a range followed by
      // more terms is refused.
      if (values.size() == 2) {
        if (!last) return bad("only the last term may be a range: " + code);
        if (values[0] > values[1]) return bad("empty range: " + code);
        lo = values[0];
        hi = values[1];
        break;
      }
      prefix.push_back(values[0]);
      if (last) break;
      // After a term the code either ends or continues with '+'.
      if (code[p] != '+') return bad("terms are joined by +: " + code);
      ++p;
    }
    static const std::set<std::string> kinds = {"FNT", "AT1", "AT0", "CNT", "VSP", "MRI", "LNP"};
    if (!kinds.count(words[1])) return bad("unknown kind " + words[1]);
    // Rebuilds the text from the numbers, so CHR(027) is stored as CHR(27). It returns an error
    // text, or nullopt after appending the row.
    auto emit = [&](const std::vector<int>& bytes) -> std::optional<std::string> {
      std::string row;
      bool control = false;
      for (int b : bytes) {
        if (!row.empty()) row += '+';
        row += "CHR(" + std::to_string(b) + ")";
        // Any byte below 32 counts as a control byte.
        if (b < 32) control = true;
      }
      if (!control) return "no control byte in " + row;
      // 40 is the width of the CODCHAR field in kCodCharStructure.
      if (row.size() > 40) return "longer than 40 characters: " + row;
      rows.push_back({row, words[1]});
      return std::nullopt;
    };
    if (lo < 0) {
      if (auto e = emit(prefix)) return bad(*e);
    } else {
      // For "CHR(27)+CHR(108)+CHR(8..10)" the prefix is {27,108} and three rows are emitted,
      // ending in 8, 9 and 10. Each row is checked on its own, so in CHR(65)+CHR(30..40) the rows
      // ending in 30 and 31 pass and the third, ending in 32, fails.
      for (int b = lo; b <= hi; ++b) {
        std::vector<int> bytes = prefix;
        bytes.push_back(b);
        if (auto e = emit(bytes)) return bad(*e);
      }
    }
    if (end == text.size()) break;
  }
  return rows;
}

InstallResult prepareInstallation(const std::filesystem::path& folder, std::string_view structuresText,
                                  std::string_view codcharText, std::string_view formLinesText,
                                  std::string_view backupList, std::string_view printerGuide) {
  InstallResult result;
  // All sources are parsed before the folder is touched, so a bad source leaves the disk
  // unchanged.
  ParseResult structures = parseStructures(structuresText);
  if (!structures.ok()) {
    result.error = structures.error;
    return result;
  }
  LineTablesResult lineTables = parseLineTables(formLinesText);
  if (!lineTables.ok()) {
    result.error = lineTables.error;
    return result;
  }
  std::string codError;
  auto rows = parseCodChar(codcharText, &codError);
  if (!rows) {
    result.error = "codchar.txt:" + codError;
    return result;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    result.error = folder.string() + ": " + ec.message();
    return result;
  }
  // A DATA or FORMS folder in any letter case is kept. The later steps find it again through
  // findNoCase.
  for (const char* sub : {"DATA", "FORMS"}) {
    if (findNoCase(folder, sub)) continue;
    std::filesystem::create_directory(folder / sub, ec);
    if (ec) {
      result.error = (folder / sub).string() + ": " + ec.message();
      return result;
    }
    // The entry shown in done uses a backslash, e.g. "DATA\".
    result.done.push_back(std::string(sub) + "\\");
  }
  result.error = prepareCatalogue(folder, structures.structures, result.done);
  if (!result.ok()) return result;
  // The vkUsers layout is looked up only after the catalogue has been written.
  const Structure* users = findStructure(structures.structures, "VKUSERS.DBF");
  if (!users) {
    result.error = "structures: no table VKUSERS.DBF";
    return result;
  }
  result.error = prepareTable(folder, "vkUsers.dbf", toDbf(users->fields), nullptr, result.done);
  if (!result.ok()) return result;
  // rows holds a value here, since a failed parse returned above.
  result.error = prepareTable(folder, "CodChar.dbf", kCodCharStructure, &*rows, result.done);
  if (!result.ok()) return result;
  result.error = prepareLineTables(folder, structures.structures, lineTables.tables, result.done);
  if (!result.ok()) return result;
  // BACKUP.LST is written only when a list is given and no file of that name exists in any case.
  if (!backupList.empty() && !findNoCase(folder, "BACKUP.LST")) {
    // The list goes out with the program's line ends.
    std::string text;
    // Every '\n' becomes "\r\n" and any '\r' in the source is dropped, so "a\r\nb\n" and "a\nb\n"
    // both give "a\r\nb\r\n".
    for (char c : backupList) {
      if (c == '\n') text += '\r';
      if (c != '\r') text += c;
    }
    // Binary mode keeps the CR LF pairs from being translated again.
    std::ofstream out(folder / "BACKUP.LST", std::ios::binary);
    out << text;
    out.close();
    // The stream is checked after close, so failed writes and a failed flush are both caught.
    if (!out) {
      result.error = (folder / "BACKUP.LST").string() + ": not written";
      return result;
    }
    result.done.push_back("BACKUP.LST");
  }
  result.error = prepareGuide(folder, printerGuide, result.done);
  return result;
}

namespace {
// Writes a file into dir unless one of that name (in any letter case) is
// there; done gets shown + its name.
std::string writeIfMissing(const std::filesystem::path& dir, const ScriptFile& file, const std::string& shown,
                           std::vector<std::string>& done) {
  // A file of that name in any letter case is kept as it is.
  if (findNoCase(dir, file.name)) return {};
  const std::filesystem::path target = dir / file.name;
  std::ofstream out(target, std::ios::binary);
  out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
  out.close();
  if (!out) {
    std::error_code ec;
    // The partial file is removed, so a later run sees the file as missing and writes it again.
    std::filesystem::remove(target, ec);
    return target.string() + ": cannot write";
  }
  done.push_back(shown + file.name);
  return {};
}
}  // namespace

std::string preparePages(const std::filesystem::path& folder, const std::vector<ScriptFile>& pages,
                         std::vector<std::string>& done) {
  std::error_code ec;
  std::filesystem::path jpg;
  // An existing JPG folder in any letter case is used as found; only a new one is named "JPG".
  if (auto found = findNoCase(folder, "JPG")) {
    jpg = *found;
  } else {
    jpg = folder / "JPG";
    std::filesystem::create_directory(jpg, ec);
    if (ec) return jpg.string() + ": " + ec.message();
    done.push_back("JPG\\");
  }
  for (const ScriptFile& page : pages)
    if (std::string err = writeIfMissing(jpg, page, "JPG\\", done); !err.empty()) return err;
  return {};
}

std::string prepareScripts(const std::filesystem::path& folder, const std::vector<ScriptFile>& scripts,
                           std::vector<std::string>& done) {
  for (const ScriptFile& script : scripts) {
    // ".VK" anywhere in the upper-cased name places the script in the program folder. For example,
    // VKHEADER.VK goes there and VKIMRTJR goes into FORMS.
    const bool header = upper(script.name).find(".VK") != std::string::npos;
    std::filesystem::path dir = folder;
    if (!header) {
      auto forms = findNoCase(folder, "FORMS");
      // FORMS must already exist; prepareInstallation creates it earlier.
      if (!forms) return (folder / "FORMS").string() + ": missing";
      dir = *forms;
    }
    if (std::string err = writeIfMissing(dir, script, header ? "" : "FORMS\\", done); !err.empty()) return err;
  }
  return {};
}

std::string prepareScriptStore(const std::filesystem::path& folder, const std::vector<Structure>& all,
                               std::vector<std::string>& done) {
  const Structure* store = findStructure(all, "VKFUENTE.DBF");
  if (!store) return "structures: no table VKFUENTE.DBF";
  if (std::string err = prepareTable(folder, "vkFuente.dbf", toDbf(store->fields), nullptr, done); !err.empty())
    return err;
  // The text file is checked separately, after the table, so a missing one is added even beside an
  // existing table.
  if (findNoCase(folder, "vkFuente.dbt")) return {};
  // Opening the stream creates the file with zero bytes; nothing is written into it.
  std::ofstream text(folder / "vkFuente.dbt", std::ios::binary);
  if (!text) return (folder / "vkFuente.dbt").string() + ": cannot write";
  done.push_back("vkFuente.dbt");
  return {};
}

InstallResult prepareInstallation(const std::filesystem::path& folder) {
  // The sourced preparation runs first, then the script store, scripts and pages. Each step runs
  // only while no error has been set, and each appends to the same done list.
  InstallResult r = prepareInstallation(folder, embeddedStructures(), embeddedCodChar(), embeddedFormLines(),
                                        embeddedBackupList(), embeddedPrinterGuide());
  // Parsing again gives the same structures the first call already accepted, since r.ok() holds
  // only if that parse succeeded.
  if (r.ok()) r.error = prepareScriptStore(folder, parseStructures(embeddedStructures()).structures, r.done);
  if (r.ok()) r.error = prepareScripts(folder, embeddedScripts(), r.done);
  if (r.ok()) r.error = preparePages(folder, embeddedCalendarPages(), r.done);
  return r;
}

}  // namespace setup
