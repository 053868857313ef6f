// Preparing an installation folder: what a new folder gets, and that a second
// run adds only what is missing and leaves every existing file alone.
#include "install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "dbf/table.h"
#include "formlines.h"
#include "structures.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder from the process id and the test's name. remove_all clears
    // anything a previous run left there.
    folder = fs::temp_directory_path() / ("data_drnsetup_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Opens folder/name. A failed open records a non-fatal failure, so callers assert on the pointer
  // before using it.
  std::unique_ptr<dbf::Table> open(const std::string& name, bool exclusive = false) {
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = exclusive;
    dbf::Status s = dbf::Table::open((folder / name).string(), o, &t);
    EXPECT_TRUE(s.ok()) << s.message();
    return t;
  }
  // Reads the whole file; a file that cannot be opened yields an empty string.
  std::string bytes(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path folder;
};

// Only trailing spaces are stripped, as character fields come back padded to their width.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(InstallTest, ANewFolderGetsTheCatalogueThePresenceTableCodCharAndFolders) {
  InstallResult r = prepareInstallation(folder);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(fs::is_directory(folder / "DATA"));
  EXPECT_TRUE(fs::is_directory(folder / "FORMS"));
  // The backup list: every table, memo and index file, lines ending CR LF.
  EXPECT_EQ(bytes("BACKUP.LST"), "*.DBF\r\n*.FPT\r\n*.CDX\r\n*.DBT\r\n");

  // One record per template, each structure as the source renders it.
  ParseResult source = parseStructures(embeddedStructures());
  ASSERT_TRUE(source.ok()) << source.error;
  std::map<std::string, std::string> expected;
  for (const Structure& s : source.structures)
    if (s.kind == StructureKind::Template) expected[s.name] = renderEstructura(s.fields);
  // The embedded structures hold 14 templates, one catalogue record each.
  ASSERT_EQ(expected.size(), 14u);
  auto cat = open("DRNBASES.INI");
  ASSERT_TRUE(cat);
  std::map<std::string, std::string> found;
  // The catalogue is read back by name, so the comparison does not depend on record order.
  for (uint32_t n = 1; n <= cat->recCount(); ++n) {
    ASSERT_TRUE(cat->go(n).ok());
    std::string memo;
    ASSERT_TRUE(cat->getMemo(cat->fieldIndex("ESTRUCTURA"), &memo).ok());
    found[rtrim(cat->getString(cat->fieldIndex("ARCHIVO")))] = memo;
  }
  EXPECT_EQ(found, expected);

  EXPECT_EQ(bytes("JPG/impresora01.rtf"), std::string(embeddedPrinterGuide()));

  auto users = open("vkUsers.dbf");
  ASSERT_TRUE(users);
  EXPECT_EQ(users->recCount(), 0u);
  EXPECT_GE(users->fieldIndex("TERMINAL"), 0);
  EXPECT_GE(users->fieldIndex("ACTIVO"), 0);

  // The rows the renderer cannot do without, in the source's order.
  auto cod = open("CodChar.dbf");
  ASSERT_TRUE(cod);
  std::vector<std::string> rows;
  for (uint32_t n = 1; n <= cod->recCount(); ++n) {
    ASSERT_TRUE(cod->go(n).ok());
    rows.push_back(rtrim(cod->getString(0)) + " " + cod->getString(1));
  }
  ASSERT_FALSE(rows.empty());
  // The first row of the shipped table is checked exactly, by its text.
  EXPECT_EQ(rows.front(), "CHR(13)+CHR(10) CNT");
  for (const char* needed : {"CHR(12) CNT", "CHR(27)+CHR(80) FNT", "CHR(27)+CHR(77) FNT", "CHR(15) FNT",
                             "CHR(27)+CHR(69) AT1", "CHR(27)+CHR(50) VSP", "CHR(27)+CHR(108)+CHR(5) MRI"})
    EXPECT_NE(std::find(rows.begin(), rows.end(), needed), rows.end()) << needed;
  // A sequence stands before any row that begins with it.
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = i + 1; j < rows.size(); ++j) {
      // A later code that starts with an earlier code plus "+" fails. For example, "CHR(27)"
      // before "CHR(27)+CHR(80)" would hide the longer one.
      std::string a = rows[i].substr(0, rows[i].find(' ')), b = rows[j].substr(0, rows[j].find(' '));
      EXPECT_FALSE(a.size() < b.size() && b.compare(0, a.size() + 1, a + "+") == 0) << a << " hides " << b;
    }
}

TEST_F(InstallTest, ASecondRunLeavesExistingDataAndAddsOnlyWhatIsMissing) {
  ASSERT_TRUE(prepareInstallation(folder).ok());
  {
    // Gives vkUsers a record, so its bytes show whether the second run rewrites the table.
    auto users = open("vkUsers.dbf", true);
    ASSERT_TRUE(users->appendBlank().ok());
    ASSERT_TRUE(users->putString(0, "SERVIDOR.000").ok());
    ASSERT_TRUE(users->close().ok());
    // One template dropped from the catalogue, one entry changed by hand.
    auto cat = open("DRNBASES.INI", true);
    int archivo = cat->fieldIndex("ARCHIVO");
    for (uint32_t n = 1; n <= cat->recCount(); ++n) {
      ASSERT_TRUE(cat->go(n).ok());
      std::string name = rtrim(cat->getString(archivo));
      if (name == "PARMFOR1.INI") {
        // Marking the entry deleted makes it absent for prepareCatalogue, which then appends it
        // again.
        ASSERT_TRUE(cat->setDeleted(true).ok());
      }
      if (name == "BDFORMU1.INI") {
        ASSERT_TRUE(cat->putMemo(cat->fieldIndex("ESTRUCTURA"), "{{\"X\",\"C\",1,0}}").ok());
      }
    }
    ASSERT_TRUE(cat->close().ok());
  }
  // Removing FORMS makes the second run recreate the folder and every script that belongs in it.
  fs::remove_all(folder / "FORMS");
  std::ofstream(folder / "DATA" / "keep.txt") << "datos";
  std::ofstream(folder / "BACKUP.LST") << "*.DBF\r\n-TEMPO1.DBF\r\n";
  const std::string usersBefore = bytes("vkUsers.dbf");
  const std::string codBefore = bytes("CodChar.dbf");

  InstallResult second = prepareInstallation(folder);
  ASSERT_TRUE(second.ok()) << second.error;
  // The folder of print scripts comes back with its scripts.
  // Each form's script goes back into FORMS (the shared .VK scripts stay where they are).
  std::vector<std::string> expected = {"FORMS\\", "DRNBASES.INI: PARMFOR1.INI"};
  std::vector<std::string> scripts;
  for (const ScriptFile& f : embeddedScripts())
    if (f.name.find('.') == std::string::npos) scripts.push_back("FORMS\\" + f.name);
  std::sort(scripts.begin(), scripts.end());
  expected.insert(expected.end(), scripts.begin(), scripts.end());
  EXPECT_EQ(second.done, expected);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), "FORMS\\VKIMRTJR"), 1);
  EXPECT_EQ(bytes("vkUsers.dbf"), usersBefore);
  EXPECT_EQ(bytes("CodChar.dbf"), codBefore);
  EXPECT_TRUE(fs::exists(folder / "DATA" / "keep.txt"));
  EXPECT_EQ(bytes("BACKUP.LST"), "*.DBF\r\n-TEMPO1.DBF\r\n");
  auto cat = open("DRNBASES.INI");
  std::map<std::string, int> live;
  std::string bdformu;
  for (uint32_t n = 1; n <= cat->recCount(); ++n) {
    ASSERT_TRUE(cat->go(n).ok());
    if (cat->deleted()) continue;
    std::string name = rtrim(cat->getString(cat->fieldIndex("ARCHIVO")));
    ++live[name];
    if (name == "BDFORMU1.INI") {
      ASSERT_TRUE(cat->getMemo(cat->fieldIndex("ESTRUCTURA"), &bdformu).ok());
    }
  }
  // 14 live names and one PARMFOR1.INI mean the deleted record was not revived; a new one was
  // appended.
  EXPECT_EQ(live.size(), 14u);
  EXPECT_EQ(live["PARMFOR1.INI"], 1);
  EXPECT_EQ(bdformu, "{{\"X\",\"C\",1,0}}");  // the hand-made entry stays
  cat.reset();

  // Nothing left to add: a third run changes nothing.
  InstallResult third = prepareInstallation(folder);
  ASSERT_TRUE(third.ok()) << third.error;
  // Once everything is present the run reports nothing, which shows each step's presence check
  // holds.
  EXPECT_TRUE(third.done.empty());
}

TEST_F(InstallTest, ThePrinterGuideIsWrittenWhenMissingAndAnInstallationsOwnStays) {
  ASSERT_TRUE(prepareInstallation(folder).ok());
  // The installation's own guide stands in for one the user changed.
  std::ofstream(folder / "JPG" / "impresora01.rtf", std::ios::trunc) << "{\\rtf1 propia}";
  InstallResult again = prepareInstallation(folder);
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(bytes("JPG/impresora01.rtf"), "{\\rtf1 propia}");

  // A folder of another letter case is the same folder, as the program sees it.
  fs::remove_all(folder / "JPG");
  // The program folder's JPG now exists only in lower case.
  fs::create_directory(folder / "jpg");
  InstallResult third = prepareInstallation(folder);
  ASSERT_TRUE(third.ok()) << third.error;
  ASSERT_FALSE(third.done.empty());
  // The guide comes first because prepareGuide runs inside the sourced preparation, before the
  // calendar pages. No "JPG\" entry appears, because the lower-case folder was found.
  EXPECT_EQ(third.done.front(), "JPG\\impresora01.rtf");
  EXPECT_EQ(third.done.size(), 1 + embeddedCalendarPages().size()) << "the calendar's pages come back too";
  EXPECT_EQ(bytes("jpg/impresora01.rtf"), std::string(embeddedPrinterGuide()));
  // On a case-sensitive file system this shows no second, upper-case folder was made.
  EXPECT_FALSE(fs::exists(folder / "JPG"));
}

// A page the viewer shows: rich text in the Windows code page, accents as
// \'hh, one balanced outer group and nothing after it.
void expectRichText(std::string_view page, const std::string& name) {
  // 23 is the length of the header text compared.
  ASSERT_EQ(page.substr(0, 23), "{\\rtf1\\ansi\\ansicpg1252") << name;
  int depth = 0;
  std::size_t end = 0;  // where the outer group closes
  // The loop stops at the brace that brings depth back to 0. end == 0 can mean "not found" because
  // the opening brace itself sits at 0.
  for (std::size_t i = 0; i < page.size() && end == 0; ++i) {
    const char c = page[i];
    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << name << ": accents are written as \\'hh, at " << i;
    if (c == '\\') {
      // Skipping the character after a backslash keeps escaped braces and \'hh out of the count.
      ++i;  // an escaped brace is text
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      end = i;
    }
  }
  ASSERT_NE(end, 0u) << name << ": the outer group never closes";
  // Only line ends may follow the closing brace.
  EXPECT_EQ(page.find_first_not_of("\r\n", end + 1), std::string_view::npos) << name << ": text after the document";
}

TEST(PrinterGuide, IsRichTextInTheWindowsCodePageWithBalancedGroups) {
  expectRichText(embeddedPrinterGuide(), "impresora01.rtf");
}

TEST_F(InstallTest, TheTaxCalendarsPagesAreInstalledInJpgAndAnInstallationsOwnStay) {
  const std::vector<ScriptFile>& pages = embeddedCalendarPages();
  // There are nine pages, named CalDian1.rtf to CalDian9.rtf in order.
  ASSERT_EQ(pages.size(), 9u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].name, "CalDian" + std::to_string(i + 1) + ".rtf");
    expectRichText(pages[i].bytes, pages[i].name);
  }
  ASSERT_TRUE(prepareInstallation(folder).ok());
  for (const ScriptFile& page : pages) EXPECT_EQ(bytes("JPG/" + page.name), page.bytes) << page.name;
  std::ofstream(folder / "JPG" / "CalDian4.rtf", std::ios::trunc) << "{\\rtf1 propia}";
  fs::remove(folder / "JPG" / "CalDian6.rtf");
  InstallResult again = prepareInstallation(folder);
  ASSERT_TRUE(again.ok()) << again.error;
  // Only the removed page comes back. The changed page is neither reported nor rewritten.
  EXPECT_EQ(again.done, std::vector<std::string>{"JPG\\CalDian6.rtf"});
  EXPECT_EQ(bytes("JPG/CalDian4.rtf"), "{\\rtf1 propia}");
}

TEST_F(InstallTest, LineTablesAreWrittenAndAnEmptyOneIsFilledWhileOneWithLinesStays) {
  ASSERT_TRUE(prepareInstallation(folder).ok());
  LineTablesResult source = parseLineTables(embeddedFormLines());
  ASSERT_TRUE(source.ok()) << source.error;
  // One table per form, nine in all, each compared row by row with its source.
  ASSERT_EQ(source.tables.size(), 9u);
  for (const LineTable& lines : source.tables) {
    SCOPED_TRACE(lines.file);
    auto t = open("DATA/" + lines.file);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->recCount(), lines.lines.size());
    for (uint32_t n = 1; n <= t->recCount(); ++n) {
      ASSERT_TRUE(t->go(n).ok());
      const FormLine& l = lines.lines[n - 1];
      EXPECT_EQ(rtrim(t->getString(t->fieldIndex("CONCEPTO"))), l.concepto);
      EXPECT_EQ(rtrim(t->getString(t->fieldIndex("ITEM"))), l.item);
      // COLOR is compared untrimmed, as a one-character field holds no padding.
      EXPECT_EQ(t->getString(t->fieldIndex("COLOR")), l.color);
      EXPECT_EQ(t->getLogical(t->fieldIndex("LSUMA")), l.total);
    }
  }

  // The program's first start may have made a table from the catalogue
  // before it had lines; a user's own lines are never replaced.
  fs::remove(folder / "DATA" / "BdFormu9.dbf");
  // The empty table is created in upper case. findNoCase still finds it, so it is filled in place
  // rather than made anew. The done entry keeps the source's spelling BdFormu9.dbf.
  ASSERT_TRUE(
      dbf::Table::create((folder / "DATA" / "BDFORMU9.DBF").string(),
                         {{"CONCEPTO", 'C', 100, 0}, {"ITEM", 'C', 3, 0}, {"COLOR", 'C', 1, 0}, {"LSUMA", 'L', 1, 0}})
          .ok());
  {
    // Changing a line of an existing table makes its bytes show whether the run rewrote it.
    auto own = open("DATA/BdFormu2.dbf", true);
    ASSERT_TRUE(own->go(1).ok());
    ASSERT_TRUE(own->putString(own->fieldIndex("CONCEPTO"), "Propio").ok());
    ASSERT_TRUE(own->close().ok());
  }
  const std::string ownBefore = bytes("DATA/BdFormu2.dbf");
  InstallResult again = prepareInstallation(folder);
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(again.done, (std::vector<std::string>{"DATA\\BdFormu9.dbf (4 líneas)"}));
  auto nine = open("DATA/BDFORMU9.DBF");
  ASSERT_TRUE(nine);
  EXPECT_EQ(nine->recCount(), 4u);
  EXPECT_EQ(bytes("DATA/BdFormu2.dbf"), ownBefore);
}

TEST_F(InstallTest, ScriptsAndTheEmptyStoreAreAddedWhenMissing) {
  InstallResult r = prepareInstallation(folder);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(fs::exists(folder / "FORMS" / "VKIMRTJR"));
  EXPECT_TRUE(fs::exists(folder / "FORMS" / "VKIMRTNT"));
  EXPECT_TRUE(fs::exists(folder / "VKHEADER.VK"));
  EXPECT_FALSE(fs::exists(folder / "FORMS" / "VKHEADER.VK"));
  EXPECT_TRUE(fs::exists(folder / "VKFORMUL.VK"));  // the page of the printed forms
  // The header script's bytes must contain CR LF line ends.
  EXPECT_EQ(bytes("VKCABEZA.VK").find("\r\n") != std::string::npos, true);
  auto store = open("vkFuente.dbf");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->recCount(), 0u);
  EXPECT_GE(store->fieldIndex("NOMBRE"), 0);
  EXPECT_TRUE(fs::exists(folder / "vkFuente.dbt"));
  store.reset();

  // A script the user changed stays as it is.
  std::ofstream(folder / "FORMS" / "VKIMRTJR", std::ios::binary) << "\"MIO\"\r\n";
  // Removing one program-folder script checks that .VK scripts are restored beside FORMS.
  fs::remove(folder / "VKHEADER.VK");
  r = prepareInstallation(folder);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(bytes("FORMS/VKIMRTJR"), "\"MIO\"\r\n");
  EXPECT_TRUE(fs::exists(folder / "VKHEADER.VK"));
  EXPECT_EQ(r.done, std::vector<std::string>{"VKHEADER.VK"});
}

TEST(CodCharSource, MalformedRowsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"CHR(27)+CHR(80) FNT\nCHR(65) FNT\n", "2: no control byte in CHR(65)"},
      {"CHR(27)+CHR(80)\n", "1: expected CODCHAR and TYPE"},
      {"# c\nCHR(27)CHR(80) FNT\n", "2: terms are joined by +: CHR(27)CHR(80)"},
      {"CHR(27)+CHR(300) FNT\n", "1: not a byte: 300"},
      {"CHR(27) XYZ\n", "1: unknown kind XYZ"},
      {"Chr(27) FNT\n", "1: not a CHR(n) sequence: Chr(27)"},
      {"CHR(27)+CHR(1..3)+CHR(5) MRI\n", "1: only the last term may be a range: CHR(27)+CHR(1..3)+CHR(5)"},
      {"CHR(27)+CHR(9..3) MRI\n", "1: empty range: CHR(27)+CHR(9..3)"},
      {"CHR(27)+CHR(0..256) MRI\n", "1: not a byte: 256"},
      {"CHR(65)+CHR(30..40) FNT\n", "1: no control byte in CHR(65)+CHR(32)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parseCodChar(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  // Extra spaces, a trailing comment, a blank line and a missing final newline are all accepted.
  auto rows = parseCodChar("CHR(13)+CHR(10)  CNT  # line end\n\nCHR(12) CNT");
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (std::vector<CodCharRow>{{"CHR(13)+CHR(10)", "CNT"}, {"CHR(12)", "CNT"}}));
  rows = parseCodChar("CHR(27)+CHR(108)+CHR(8..10) MRI");
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (std::vector<CodCharRow>{{"CHR(27)+CHR(108)+CHR(8)", "MRI"},
                                            {"CHR(27)+CHR(108)+CHR(9)", "MRI"},
                                            {"CHR(27)+CHR(108)+CHR(10)", "MRI"}}));
}

// The shipped table: every sequence the renderer acts on is there, and no
// sequence stands before a longer one it lies inside (the renderer replaces
// the first row it finds, so the longer one would never be found).
TEST(CodCharSource, TheShippedTableTriesLongerSequencesFirst) {
  std::string error;
  auto rows = parseCodChar(embeddedCodChar(), &error);
  ASSERT_TRUE(rows) << error;
  // Turns each CHR(n) into its byte; stoi stops reading at the ')'.
  auto bytesOf = [](const std::string& code) {
    std::string out;
    for (std::size_t p = code.find("CHR("); p != std::string::npos; p = code.find("CHR(", p + 1))
      out += static_cast<char>(std::stoi(code.substr(p + 4)));
    return out;
  };
  std::map<std::string, std::string> kinds;
  std::vector<std::string> sequences;
  for (const CodCharRow& r : *rows) {
    sequences.push_back(bytesOf(r.code));
    // The same byte sequence may appear only once.
    EXPECT_TRUE(kinds.emplace(sequences.back(), r.type).second) << "twice: " << r.code;
  }
  // This check is stricter than the one in the first test: an earlier sequence may not appear
  // anywhere inside a later one, not only at its start.
  for (std::size_t i = 0; i < sequences.size(); ++i)
    for (std::size_t j = i + 1; j < sequences.size(); ++j)
      EXPECT_EQ(sequences[j].find(sequences[i]), std::string::npos)
          << (*rows)[i].code << " stands before " << (*rows)[j].code << ", which holds it";

  const std::string esc = "\x1b";
  // Each listed byte sequence must be in the table with the given kind. string(1, '\0') is used
  // because a "\0" inside a string literal would end the C string there.
  const std::map<std::string, std::string> needed = {
      {"\r\n", "CNT"},
      {"\f", "CNT"},
      {esc + "P", "FNT"},
      {esc + "M", "FNT"},
      {"\x0f", "FNT"},
      {"\x0e", "FNT"},
      {"\x12", "FNT"},
      {"\x14", "FNT"},
      {"\x14\x0f", "FNT"},
      {esc + "!" + std::string(1, '\0'), "FNT"},
      {esc + "!\x01", "FNT"},
      {esc + "!\x04", "FNT"},
      {esc + "!\x05", "FNT"},
      {esc + "! ", "FNT"},
      {esc + "E", "AT1"},
      {esc + "4", "AT1"},
      {esc + "-\x01", "AT1"},
      {esc + "-1", "AT1"},
      {esc + "2", "VSP"},
      {esc + "3\x12", "VSP"},
      {esc + "l" + std::string(1, '\0'), "MRI"},
      {esc + "l!", "MRI"},
      {esc + "l\xff", "MRI"},
  };
  for (const auto& [seq, kind] : needed) {
    auto it = kinds.find(seq);
    ASSERT_NE(it, kinds.end()) << "missing a sequence of kind " << kind;
    EXPECT_EQ(it->second, kind);
  }
}

}  // namespace
}  // namespace setup
