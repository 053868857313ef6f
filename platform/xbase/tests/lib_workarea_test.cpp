/*
 * Tests the work-area functions on real tables in a scratch folder. They replay a recorded
 * navigation manifest over shared fixture tables and read header dates. They build a small table
 * in a fixture, then search, filter, pack, rebuild, relate and lock it. They also follow field
 * assignment through compiled expressions and check how engine and host failures become error
 * objects. Most checks go through run() or rt.callFunction, so results are compared in rendered
 * form, and one test reads stored bytes through the DbfAreas member built on the same runtime.
 * Because dir is declared before areas, areas is destroyed before dir removes the folder.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/file.h"
#include "lib_scratch.h"
#include "lib_test_util.h"
#include "xb/lib_areas.h"

namespace xb::testing {
namespace {

namespace fs = std::filesystem;

class LibWorkArea : public LibTest {
 protected:
  LibWorkArea() : areas(rt) {}

  // Calls a registered function with values already built, skipping the text evaluator; function
  // names are given in upper case.
  Value call(const char* fn, std::vector<Value> args = {}) { return rt.callFunction(fn, args); }

  ScratchFolder dir;
  DbfAreas areas;
};

// --- the navigation manifest of the shared fixtures -------------------------

std::vector<std::vector<std::string>> readTsv(const fs::path& file) {
  // The first line, the column heads, is read and dropped. Each later line is split on tabs,
  // keeping empty cells, so a line with n tabs gives n + 1 cells.
  std::ifstream in(file, std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
      std::size_t tab = line.find('\t', start);
      cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

// A manifest value: "..." with \xNN escapes, 0dYYYYMMDD, or a number.
Value parseArg(const std::string& s) {
  // Text runs from after the opening quote to before the closing one. \xNN takes four characters
  // and adds one byte, so "a\x20b" becomes a, a blank, b. Anything without a quote or the 0d
  // prefix is read by strtod, and text strtod cannot read gives 0.
  if (!s.empty() && s[0] == '"') {
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
      if (s[i] == '\\' && s[i + 1] == 'x') {
        out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        out += s[i];
      }
    }
    return Value::text(out);
  }
  // 0d00000000 stands for the empty date, 0, and is not passed to fromStamp.
  if (s.rfind("0d", 0) == 0) return Value::date(s == "0d00000000" ? 0 : date::fromStamp(s.substr(2)));
  return Value::number(std::strtod(s.c_str(), nullptr));
}

std::string manifestForm(const Value& v) {
  switch (v.type()) {
    case Type::Nil:
      return "NIL";
    case Type::Logical:
      return v.asLogical() ? ".T." : ".F.";
    case Type::Text:
      return quoteText(v.asText());
    case Type::Date:
      return v.asDate() == 0 ? "0d00000000" : "0d" + date::toStamp(v.asDate());
    case Type::Number: {
      char buf[64];
      // %.15g gives at most fifteen significant digits and no trailing zeros, so 12.5 prints as
      // 12.5 and 830123456 prints without a decimal point.
      std::snprintf(buf, sizeof buf, "%.15g", v.asNumber());
      return buf;
    }
    default:
      return "?";
  }
}

// Each manifest row has 15 cells: table, tag, step, operation, argument, two seek flags, and the
// expected return. Then come FOUND, EOF, BOF, RECNO, DELETED as 1 or 0, ORDKEYNO and ORDKEYVAL.
// All of them are compared as one |-joined line, so a failure shows the whole state at once.
TEST_F(LibWorkArea, NavigationManifestReplaysThroughTheFunctions) {
  const fs::path fixtures = fs::path(DRN_FIXTURES_DIR) / "xbase";
  for (const char* f :
       {"DECL.DBF", "DECL.FPT", "DECL.CDX", "DECL0.DBF", "DECL0.FPT", "DECL0.CDX", "BIG.DBF", "BIG.CDX"})
    fs::copy_file(fixtures / f, dir.path() / f);
  // The manifest was written with deleted records hidden and exact off.
  ASSERT_TRUE(rt.settings().deleted);
  // Each table opens in a new area with its own name as alias, which the DBSELECTAREA calls below
  // rely on, and its CDX bag is added.
  for (const char* t : {"DECL", "DECL0", "BIG"}) {
    call("DBUSEAREA",
         {Value::logical(true), Value(), Value::text(t), Value::text(t), Value::logical(true), Value::logical(true)});
    call("ORDLISTADD", {Value::text(std::string(t) + ".CDX")});
  }
  std::string table, tag;
  int lines = 0;
  for (const auto& row : readTsv(fixtures / "nav.tsv")) {
    ASSERT_EQ(row.size(), 15u);
    // A change of table or tag clears both scopes, so scopes set by an earlier group of rows do
    // not carry over. Integer 0 is the top scope and 1 the bottom, as the SCOPETOP and SCOPEBOTTOM
    // rows use them.
    if (row[0] != table || row[1] != tag) {
      table = row[0];
      tag = row[1];
      call("DBSELECTAREA", {Value::text(table)});
      call("ORDSETFOCUS", {Value::text(tag)});
      call("ORDSCOPE", {Value::integer(0), Value()});
      call("ORDSCOPE", {Value::integer(1), Value()});
    }
    const std::string& op = row[3];
    Value ret;
    if (op == "GOTOP")
      call("DBGOTOP");
    else if (op == "GOBOTTOM")
      call("DBGOBOTTOM");
    else if (op == "SKIP")
      call("DBSKIP", {parseArg(row[4])});
    else if (op == "GOTO")
      call("DBGOTO", {parseArg(row[4])});
    else if (op == "SEEK")
      ret = call("DBSEEK", {parseArg(row[4]), Value::logical(row[5] == ".T."), Value::logical(row[6] == ".T.")});
    else if (op == "SCOPETOP")
      ret = call("ORDSCOPE", {Value::integer(0), parseArg(row[4])});
    else if (op == "SCOPEBOTTOM")
      ret = call("ORDSCOPE", {Value::integer(1), parseArg(row[4])});
    else if (op == "SCOPECLEAR") {
      call("ORDSCOPE", {Value::integer(0), Value()});
      call("ORDSCOPE", {Value::integer(1), Value()});
    } else if (op == "KEYCOUNT")
      ret = call("ORDKEYCOUNT");
    else
      FAIL() << "unknown operation " << op;

    // An empty expected-return cell leaves the operation's result out of the comparison; ret stays
    // NIL for moves that return nothing.
    std::string got = (row[7].empty() ? std::string() : manifestForm(ret)) + "|" + manifestForm(call("FOUND")) + "|" +
                      manifestForm(call("EOF")) + "|" + manifestForm(call("BOF")) + "|" + manifestForm(call("RECNO")) +
                      "|" + (call("DELETED").asLogical() ? "1" : "0") + "|" + manifestForm(call("ORDKEYNO")) + "|" +
                      manifestForm(call("ORDKEYVAL"));
    std::string want = row[7] + "|" + row[8] + "|" + row[9] + "|" + row[10] + "|" + row[11] + "|" + row[12] + "|" +
                       row[13] + "|" + row[14];
    EXPECT_EQ(got, want) << table << " " << tag << " step " << row[2] << " " << op << " " << row[4];
    ++lines;
  }
  // More than 700 rows must have been replayed, so an empty or cut-down manifest cannot pass.
  EXPECT_GT(lines, 700);
  // Keys read from the bags ran through this runtime's evaluator.
  call("DBSELECTAREA", {Value::text("DECL")});
  EXPECT_EQ(run("OrdKey(1)"), "C \"Str(DOC_NUM,11,0)+DIGV\"");
  EXPECT_EQ(run("OrdName(2) + '/' + OrdSetFocus() + '/' + Str(IndexOrd(), 1)"), "C \"NOMBRE/DOCUNICO/6\"");
}

// The fixtures' header says 2026-12-14 (bytes 1-3: 126, 12, 14) and a
// length of 322 for DECL, 98 for BIG (bytes 8-9); BIG's date is rewritten
// here so the two areas differ.
TEST_F(LibWorkArea, LUpdateAndHeaderReadTheTableHeader) {
  // Only the table files are copied; no index bag is opened in this test.
  const fs::path fixtures = fs::path(DRN_FIXTURES_DIR) / "xbase";
  for (const char* f : {"DECL.DBF", "DECL.FPT", "BIG.DBF"}) fs::copy_file(fixtures / f, dir.path() / f);
  {
    // The stream lives in its own block so it is closed, and the bytes written, before the tables
    // are opened. seekp(1) puts the three bytes on the header's date bytes.
    std::fstream big(dir.path() / "BIG.DBF", std::ios::in | std::ios::out | std::ios::binary);
    big.seekp(1);
    big.write("\x63\x02\x03", 3);  // 1999-02-03
  }
  // BIG is opened second, so it is the current area, area 2, and DECL is area 1 for the numbered
  // calls.
  run("DbUseArea(.T.,, 'DECL', 'DECL', .T.)");
  run("DbUseArea(.T.,, 'BIG', 'BIG', .T.)");
  // LUpdate takes an area number or an alias: lower case and a trailing blank still match, and 0
  // means the current area. An unused area or an unknown alias gives the empty date. Header()
  // gives the header length.
  static const Case cases[] = {
      {"LUpdate()", "D 19990203"},       {"Header()", "N 98"},
      {"LUpdate(1)", "D 20261214"},      {"LUpdate('decl')", "D 20261214"},
      {"LUpdate('BIG ')", "D 19990203"}, {"LUpdate(0)", "D 19990203"},
      {"DECL->(Header())", "N 322"},     {"LUpdate('nosuch')", "D \"\""},
      {"LUpdate(3)", "D \"\""},          {"LUpdate(.T.)", "E 1"},
  };
  check(cases);
  // A commit stamps today's date, which the other open of the table reads.
  run("DbUseArea(.T.,, 'BIG', 'BIG2', .T.)");
  run("DbAppend()");
  run("DbCommit()");
  EXPECT_EQ(run("BIG->(LUpdate()) == Date()"), "L .T.");
  EXPECT_EQ(run("LUpdate('DECL') == Date()"), "L .F.");
  // The first free area holds no table, so the date is empty and the header length is 0.
  run("DbSelectArea(0)");
  EXPECT_EQ(run("LUpdate()"), "D \"\"");
  EXPECT_EQ(run("Header()"), "N 0");
}

// --- a table of our own -----------------------------------------------------

class LibWorkAreaTable : public LibWorkArea {
 protected:
  // Builds DATA/CLI with six fields and opens it not shared, with a CODE order that leaves out
  // deleted records. Rows are appended as C003, C001, C002, so record numbers differ from index
  // order: C001 is record 2, C002 record 3, C003 record 1. OK and NOTES are set only on the last
  // record appended, C002, and an empty SToD text gives C001 an empty date.
  LibWorkAreaTable() {
    fs::create_directory(dir.path() / "DATA");
    run("DbCreate('DATA\\Cli', {{'CODE', 'C', 5, 0}, {'NAME', 'C', 20, 0}, {'AMOUNT', 'N', 10, 2}, "
        "{'DAY', 'D', 8, 0}, {'OK', 'L', 1, 0}, {'NOTES', 'M', 10, 0}})");
    run("DbUseArea(.T.,, 'DATA\\CLI', 'Cli', .F.)");
    run("OrdCondSet('!Deleted()')");
    run("OrdCreate('DATA\\CLI', 'CODE', 'CODE')");
    const char* rows[][4] = {
        {"C003", "Zoe", "1234.5", "'20110314'"}, {"C001", "Ana", "99.99", "''"}, {"C002", "Luis", "-5", "'20000229'"}};
    for (auto& r : rows) {
      run("DbAppend()");
      run(std::string("FieldPut(1, '") + r[0] + "')");
      run(std::string("NAME := '") + r[1] + "'");
      run(std::string("Cli->AMOUNT := ") + r[2]);
      run(std::string("FieldPut(4, SToD(") + r[3] + "))");
    }
    run("OK := .T.");
    run("NOTES := 'line 1' + Chr(13) + Chr(10) + 'line 2'");
    run("DbCommit()");
  }
};

// With exact off, DbSeek('C00') finds the first key that starts with it, C001, record 2. A failed
// seek without softseek leaves Eof. With softseek, 'C0025' returns .F. but stops on the next key,
// C003. Text put into the numeric field is refused with code 33, whether by FieldPut or by
// assignment.
TEST_F(LibWorkAreaTable, FieldsStructureAndSeek) {
  static const Case cases[] = {
      {"Alias()", "C \"CLI\""},
      {"Used()", "L .T."},
      {"Select('cli')", "N 1"},
      {"RecCount()", "N 3"},
      {"LastRec()", "N 3"},
      {"FCount()", "N 6"},
      {"FieldPos('amount')", "N 3"},
      {"FieldPos('nothere')", "N 0"},
      {"FieldName(2)", "C \"NAME\""},
      {"FieldName(9)", "C \"\""},
      {"Len(DbStruct())", "N 6"},
      {"DbStruct()[3][2] + Str(DbStruct()[3][3], 3) + Str(DbStruct()[3][4], 2)", "C \"N 10 2\""},
      {"DbSeek('C002')", "L .T."},
      {"NAME", "C \"Luis                \""},
      {"Str(AMOUNT)", "C \"     -5.00\""},
      {"DToS(DAY)", "C \"20000229\""},
      {"OK", "L .T."},
      {"NOTES", "C \"line 1\\x0D\\x0Aline 2\""},
      {"FieldGet(1)", "C \"C002 \""},
      {"DbSeek('C00')", "L .T."},
      {"RecNo()", "N 2"},
      {"DbSeek('C9')", "L .F."},
      {"Eof()", "L .T."},
      {"Found()", "L .F."},
      {"DbSeek('C0025', .T.)", "L .F."},
      {"FieldGet(1)", "C \"C003 \""},
      {"DbSeek(5)", "E 1"},
      {"FieldPut(3, 'x')", "E 33"},
      {"AMOUNT := 'x'", "E 33"},
  };
  check(cases);
  run("DbGoTop()");
  EXPECT_EQ(run("FieldGet(1) + Str(OrdKeyNo(), 2) + Str(OrdKeyCount(), 2)"), "C \"C001  1 3\"");
  run("DbGoBottom()");
  EXPECT_EQ(run("FieldGet(1)"), "C \"C003 \"");
  // Skipping past the last record gives Eof and record number LastRec() + 1.
  run("DbSkip()");
  EXPECT_EQ(run("Eof()"), "L .T.");
  EXPECT_EQ(run("RecNo()"), "N 4");
  run("DbGoto(2)");
  EXPECT_EQ(run("NAME"), "C \"Ana                 \"");
  // OrdSetFocus(0) returns the tag that had focus and switches to natural order, where record 1,
  // C003, comes first.
  EXPECT_EQ(run("OrdSetFocus(0)"), "C \"CODE\"");
  run("DbGoTop()");
  EXPECT_EQ(run("FieldGet(1)"), "C \"C003 \"") << "natural order";
}

TEST_F(LibWorkAreaTable, MemoTypeWidthsAndFieldAccessors) {
  run("DbGoto(3)");
  // RecSize() is 55: the one-byte deletion flag plus the field widths 5 + 20 + 10 + 8 + 1 + 10. A
  // memo reports the letter M through ValType and Type and keeps it through a plain copy, but any
  // text built from it is C.
  static const Case cases[] = {
      {"ValType(NOTES)", "C \"M\""},
      {"Type('NOTES')", "C \"M\""},
      {"Type('Cli->NOTES')", "C \"M\""},
      {"ValType(FieldGet(6))", "C \"M\""},
      {"ValType(NOTES + '')", "C \"C\""},
      {"ValType(SubStr(NOTES, 1))", "C \"C\""},
      {"ValType(NAME)", "C \"C\""},
      {"MLCount(NOTES, 20)", "N 2"},
      {"MemoLine(NOTES, 10, 2)", "C \"line 2    \""},
      // Int, Abs and unary minus of a field keep its width.
      {"Str(Int(AMOUNT))", "C \"        -5\""},
      {"Str(-AMOUNT)", "C \"      5.00\""},
      {"Str(Abs(AMOUNT))", "C \"      5.00\""},
      {"Dbf()", "C \"CLI\""},
      {"IndexKey(0)", "C \"CODE\""},
      {"IndexKey(1)", "C \"CODE\""},
      {"IndexKey(2)", "C \"\""},
      {"RecSize()", "N 55"},
  };
  check(cases);
  run("x := NOTES");
  EXPECT_EQ(run("ValType(x)"), "C \"M\"") << "a copy keeps the memo letter";
  run("NOTES := x + '!'");
  EXPECT_EQ(run("Right(NOTES, 3)"), "C \" 2!\"");

  // FieldBlock gives a block that reads the field with no argument and writes it with one; an
  // unknown name gives NIL. FieldWBlock reads the field in the work area numbered by its second
  // argument.
  run("b := FieldBlock('name')");
  EXPECT_EQ(run("Eval(b)"), "C \"Luis                \"");
  run("Eval(b, 'Pedro')");
  EXPECT_EQ(run("Trim(NAME)"), "C \"Pedro\"");
  EXPECT_EQ(run("FieldBlock('nothere')"), "NIL");
  run("w := FieldWBlock('CODE', 1)");
  EXPECT_EQ(run("Eval(w)"), "C \"C002 \"");

  run("n := Array(2)");
  run("t := Array(9)");
  // AFields returns the length of the shorter array, 2. Yet t, with room for nine, still receives
  // all six types, so t[6] is M.
  EXPECT_EQ(run("AFields(n, t)"), "N 2") << "the shortest array given";
  EXPECT_EQ(run("n[2] + t[6]"), "C \"NAMEM\"");
  EXPECT_EQ(run("AFields()"), "N 0");
}

// Deleting C003 hides it from DbEval while deleted records are hidden. A FOR block skips the
// records that fail it, while a WHILE block ends the loop at the first failure. From the top, C001
// passes and C002, with -5, stops the loop.
TEST_F(LibWorkAreaTable, DeleteFilterEvalPackZapAppendFrom) {
  run("n := 0");
  run("DbEval({|| n := n + 1})");
  EXPECT_EQ(run("n"), "N 3");
  run("DbSeek('C003')");
  run("DbDelete()");
  EXPECT_EQ(run("Deleted()"), "L .T.");
  run("n := 0");
  run("DbEval({|| n := n + 1})");
  EXPECT_EQ(run("n"), "N 2") << "deleted records hidden";
  run("c := ''");
  run("DbEval({|| c := c + Trim(CODE)}, {|| AMOUNT > 0})");
  EXPECT_EQ(run("c"), "C \"C001\"");
  run("DbGoTop()");
  run("c := ''");
  run("DbEval({|| c := c + Trim(CODE)}, NIL, {|| AMOUNT > 0})");
  EXPECT_EQ(run("c"), "C \"C001\"") << "WHILE stops at the first miss";

  // With deleted records shown and natural order, all three count. Record 1, C003, is recalled and
  // then deleted again, so pack has one record to remove.
  run("Set(_SET_DELETED, .F.)");
  run("OrdSetFocus(0)");
  run("n := 0");
  run("DbEval({|| n := n + 1})");
  EXPECT_EQ(run("n"), "N 3");
  run("DbGoto(1)");
  run("DbRecall()");
  EXPECT_EQ(run("Deleted()"), "L .F.");
  run("DbDelete()");
  run("Set(_SET_DELETED, .T.)");

  // The second argument is the filter's text, which DbFilter() returns. With a NIL block the text
  // alone is used, and 'OK' keeps only C002.
  run("DbSetFilter({|| AMOUNT < 0}, 'AMOUNT < 0')");
  EXPECT_EQ(run("DbFilter()"), "C \"AMOUNT < 0\"");
  run("DbGoTop()");
  EXPECT_EQ(run("Trim(CODE)"), "C \"C002\"");
  run("DbSkip()");
  EXPECT_EQ(run("Eof()"), "L .T.");
  run("DbSetFilter(NIL, 'OK')");
  run("DbGoTop()");
  EXPECT_EQ(run("Trim(CODE)"), "C \"C002\"") << "the one record with OK set";
  run("DbSkip()");
  EXPECT_EQ(run("Eof()"), "L .T.");
  run("DbClearFilter()");
  EXPECT_EQ(run("DbFilter()"), "C \"\"");
  // An error inside a filter block reaches the caller of the move.
  run("DbSetFilter({|| UNDEFINED_NAME > 0})");
  // The filter block names an undefined variable; the move raises code 14 and the filter is
  // cleared before pack.
  EXPECT_EQ(run("DbGoTop()"), "E 14");
  run("DbClearFilter()");

  // Pack removes C003, and the CODE order then counts 2 keys.
  run("__DbPack()");
  EXPECT_EQ(run("RecCount()"), "N 2");
  run("DbGoTop()");
  EXPECT_EQ(run("Trim(CODE) + '/' + Str(OrdKeyCount(), 1)"), "C \"C001/2\"");

  // OTHER shares CODE and AMOUNT with CLI, but its AMOUNT has three decimals, and it adds EXTRA.
  // Appending from it copies the matching fields, so 7.125 lands in N(10,2) as 7.13.
  run("DbCreate('OTHER', {{'CODE', 'C', 5, 0}, {'AMOUNT', 'N', 12, 3}, {'EXTRA', 'C', 3, 0}})");
  run("DbUseArea(.T.,, 'OTHER')");
  EXPECT_EQ(run("Alias()"), "C \"OTHER\"");
  run("DbAppend()");
  run("CODE := 'X1'");
  run("AMOUNT := 7.125");
  run("DbCloseArea()");
  run("DbSelectArea('CLI')");
  run("__DbApp('OTHER')");
  run("OrdSetFocus('code')");
  EXPECT_EQ(run("RecCount()"), "N 3");
  EXPECT_EQ(run("DbSeek('X1')"), "L .T.");
  EXPECT_EQ(run("Str(AMOUNT, 10, 2)"), "C \"      7.13\"");

  // After zap the table is empty, and both Eof and Bof are true at the top.
  run("__DbZap()");
  EXPECT_EQ(run("RecCount()"), "N 0");
  run("DbGoTop()");
  EXPECT_EQ(run("Eof() .AND. Bof()"), "L .T.");
}

// OrdListRebuild() builds the open orders again from the records: an index
// whose leaf was damaged (a key changed out of order) reads again, with
// every key. It needs exclusive use, as pack does; DbReindex() is the same.
TEST_F(LibWorkAreaTable, OrdListRebuildRepairsADamagedIndex) {
  // The table is closed so the bag can be rewritten on disk; the bag's extension may be in either
  // case, so both are matched.
  run("DbCloseArea()");
  fs::path cdx;
  for (const auto& e : fs::directory_iterator(dir.path() / "DATA"))
    if (e.path().extension() == ".cdx" || e.path().extension() == ".CDX") cdx = e.path();
  ASSERT_FALSE(cdx.empty());
  std::string bytes;
  {
    std::ifstream in(cdx, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  // The leaf stores the first key whole and only the last byte of the next
  // two: "C001" becomes "C009", after the keys that follow it.
  const size_t at = bytes.find("C001");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 3] = '9';
  {
    std::ofstream out(cdx, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Opening does not notice the damage. The seek reads the leaf and raises code 32, the code the
  // damaged-table test below sees for corruption.
  EXPECT_EQ(run("DbUseArea(.T.,, 'DATA\\CLI', 'Cli', .F.)"), "NIL");
  run("OrdListAdd('DATA\\CLI')");
  run("OrdSetFocus('code')");
  EXPECT_EQ(run("DbSeek('C002')"), "E 32");
  // Rebuilding from the records puts all three keys back in order, with C001 first.
  EXPECT_EQ(run("OrdListRebuild()"), "NIL");
  EXPECT_EQ(run("DbSeek('C002')"), "L .T.");
  EXPECT_EQ(run("Trim(NAME) + Str(OrdKeyCount(), 2)"), "C \"Luis 3\"");
  run("DbGoTop()");
  EXPECT_EQ(run("Trim(CODE)"), "C \"C001\"");

  run("DbCloseArea()");
  // This time the table is opened shared, and both DbReindex and OrdListRebuild raise code 37.
  run("DbUseArea(.T.,, 'DATA\\CLI', 'Cli', .T.)");
  run("OrdListAdd('DATA\\CLI')");
  EXPECT_EQ(run("DbReindex()"), "E 37");
  EXPECT_EQ(run("OrdListRebuild()"), "E 37");
}

TEST_F(LibWorkAreaTable, DescendingAndUniqueOrders) {
  // The eleventh OrdCondSet argument makes the next order descending, so BYNAME reads the names in
  // reverse alphabetical order. The fifth OrdCreate argument makes ONECODE unique: a fourth record
  // also coded C001 leaves 3 keys. ONECODE is the third order, after CODE and BYNAME.
  run("OrdCondSet('!Deleted()',,,,,,,,,, .T.)");
  run("OrdCreate('DATA\\NAMES', 'BYNAME', 'NAME')");
  run("OrdSetFocus('byname')");
  run("DbGoTop()");
  EXPECT_EQ(run("Trim(NAME)"), "C \"Zoe\"");
  run("DbGoBottom()");
  EXPECT_EQ(run("Trim(NAME)"), "C \"Ana\"");
  EXPECT_EQ(run("OrdKey()"), "C \"NAME\"");
  run("DbAppend()");
  run("CODE := 'C001'");
  run("OrdCreate('DATA\\NAMES', 'ONECODE', 'CODE', , .T.)");
  run("OrdSetFocus('ONECODE')");
  EXPECT_EQ(run("OrdKeyCount()"), "N 3") << "two records share C001";
  EXPECT_EQ(run("IndexOrd()"), "N 3");
}

TEST_F(LibWorkAreaTable, EvalScopesAndTheSoftSeekSetting) {
  // In CODE order the records are C001 (2), C002 (3), C003 (1).
  run("c := ''");
  run("DbSeek('C002')");
  // After the block, DbEval's arguments by position are FOR, WHILE, NEXT, RECORD and REST. REST
  // from C002 covers C002 and C003, and NEXT 2 from the top covers C001 and C002. RECORD 1
  // evaluates only record 1, C003, and leaves the area on it.
  run("DbEval({|| c := c + Right(Trim(CODE), 1)},,,, , .T.)");
  EXPECT_EQ(run("c"), "C \"23\"") << "REST: from the current record";
  run("c := ''");
  run("DbGoTop()");
  run("DbEval({|| c := c + Right(Trim(CODE), 1)},,, 2)");
  EXPECT_EQ(run("c"), "C \"12\"") << "NEXT 2";
  run("c := ''");
  run("DbEval({|| c := c + Right(Trim(CODE), 1)},,,, 1)");
  EXPECT_EQ(run("c + Str(RecNo(), 2)"), "C \"3 1\"") << "RECORD 1 only";
  // Closing the area inside the block ends DbEval without an error.
  run("DbEval({|| DbCloseArea()})");
  EXPECT_EQ(run("Used()"), "L .F.") << "a block that closes the area ends the loop";
}

TEST_F(LibWorkAreaTable, SoftSeekFollowsTheSetting) {
  // 'C0015' sorts between C001 and C002. With softseek the area stops on C002, but the seek still
  // returns .F.
  EXPECT_EQ(run("DbSeek('C0015')"), "L .F.");
  EXPECT_EQ(run("Eof()"), "L .T.");
  run("Set(_SET_SOFTSEEK, .T.)");
  EXPECT_EQ(run("DbSeek('C0015')"), "L .F.");
  EXPECT_EQ(run("Trim(CODE)"), "C \"C002\"");
  EXPECT_EQ(run("DbSeek('C0015', .F.)"), "L .F.");
  EXPECT_EQ(run("Eof()"), "L .T.") << "an explicit flag wins over the setting";
}

TEST_F(LibWorkAreaTable, RelationsMoveTheChild) {
  run("DbCreate('KIDS', {{'CODE', 'C', 5, 0}, {'TOY', 'C', 10, 0}})");
  // With no alias given, KIDS takes its file name as alias.
  run("DbUseArea(.T.,, 'KIDS',, .F.)");
  run("OrdCreate('KIDS', 'CODE', 'CODE')");
  run("DbAppend()");
  run("KIDS->CODE := 'C002'");
  run("KIDS->TOY := 'kite'");
  run("DbAppend()");
  run("FieldPut(1, 'C001')");
  run("FieldPut(2, 'ball')");
  run("DbSelectArea('CLI')");
  // At each move the relation evaluates CODE in CLI and seeks it in KIDS's CODE order, so C003,
  // with no child record, leaves KIDS at Eof. An unknown alias raises code 15, as
  // DbSelectArea('nosuch') does.
  run("DbSetRelation('KIDS', {|| CODE}, 'CODE')");
  run("DbSeek('C002')");
  EXPECT_EQ(run("Trim(KIDS->TOY)"), "C \"kite\"");
  run("DbSeek('C001')");
  EXPECT_EQ(run("Trim(KIDS->TOY)"), "C \"ball\"");
  run("DbSeek('C003')");
  EXPECT_EQ(run("KIDS->(Eof())"), "L .T.");
  run("DbClearRelation()");
  run("DbSeek('C001')");
  EXPECT_EQ(run("KIDS->(Eof())"), "L .T.") << "no longer related";
  EXPECT_EQ(run("DbSetRelation('NOSUCH', {|| CODE})"), "E 15");
}

TEST_F(LibWorkAreaTable, SelectCloseAndTheEmptyArea) {
  // DbSelectArea(0) picks the lowest free area, 2 here because CLI holds 1. In that empty area,
  // reads return empty values while moves and appends raise code 35.
  run("DbSelectArea(0)");
  static const Case cases[] = {
      {"Select()", "N 2"},         {"Used()", "L .F."},    {"Alias()", "C \"\""},
      {"RecNo()", "N 0"},          {"RecCount()", "N 0"},  {"Eof()", "L .T."},
      {"Bof()", "L .T."},          {"Found()", "L .F."},   {"FCount()", "N 0"},
      {"Len(DbStruct())", "N 0"},  {"DbGoTop()", "E 35"},  {"DbAppend()", "E 35"},
      {"Alias(1)", "C \"CLI\""},   {"Alias(0)", "C \"\""}, {"DbSelectArea('nosuch')", "E 15"},
      {"Select('nosuch')", "N 0"},
  };
  check(cases);
  run("DbSelectArea('cli')");
  EXPECT_EQ(run("Select()"), "N 1");
  EXPECT_EQ(run("Alias(0)"), "C \"CLI\"");
  // DbCloseAll closes every area, so area 1 has no alias either.
  run("DbCloseAll()");
  EXPECT_EQ(run("Used()"), "L .F.");
  EXPECT_EQ(run("Alias(1)"), "C \"\"");
}

// One compiled assignment run again and again, as a script line is: each
// run writes the field of the area current then, found again whenever the
// area, the table in it or its structure changed.
TEST_F(LibWorkArea, AnAssignmentFollowsTheCurrentAreaAndReopenedTables) {
  fs::create_directory(dir.path() / "DATA");
  run("DbCreate('DATA\\ONE', {{'CODE', 'C', 4, 0}, {'NAME', 'C', 6, 0}})");
  run("DbCreate('DATA\\TWO', {{'NAME', 'C', 3, 0}, {'QTY', 'N', 5, 0}, {'CODE', 'C', 4, 0}})");
  run("DbCreate('DATA\\NUM', {{'QTY', 'N', 5, 0}, {'NAME', 'N', 6, 2}})");
  run("DbUseArea(.T.,, 'DATA\\ONE', 'ONE', .F.)");
  run("DbAppend()");
  run("DbUseArea(.T.,, 'DATA\\TWO', 'TWO', .F.)");
  run("DbAppend()");
  rt.declarePublic("v", Value());
  ExprRef put = rt.compile("NAME := v");
  ExprRef viaAlias = rt.compile("TWO->NAME := v");
  ExprRef viaField = rt.compile("FIELD->NAME := v");
  // assign sets the public v and evaluates the compiled expression. An error that reaches the top
  // comes back as E and its general code, or -1 when the thrown value is no error object.
  auto assign = [&](const ExprRef& e, Value v) {
    rt.findVariable("v")->operator=(std::move(v));
    try {
      rt.eval(e);
      return std::string("ok");
    } catch (const BreakException& b) {
      ErrorRef err = asError(b.value);
      return "E " + std::to_string(err ? err->genCode : -1);
    }
  };
  auto both = [&] { return run("ONE->NAME + '|' + TWO->NAME"); };

  run("DbSelectArea('ONE')");
  EXPECT_EQ(assign(put, Value::text("ann")), "ok");
  EXPECT_EQ(both(), "C \"ann   |   \"");
  run("DbSelectArea('TWO')");
  // TWO's NAME is three wide, so bobby is cut to bob, and ONE keeps ann.
  EXPECT_EQ(assign(put, Value::text("bobby")), "ok");
  EXPECT_EQ(both(), "C \"ann   |bob\"") << "the other table's NAME, first there";
  run("DbSelectArea('ONE')");
  EXPECT_EQ(assign(put, Value::text("cid")), "ok");
  EXPECT_EQ(assign(viaAlias, Value::text("dan")), "ok");
  EXPECT_EQ(both(), "C \"cid   |dan\"") << "TWO-> writes TWO while ONE is current";
  // FIELD->NAME writes the current area's field, ONE's, so eve is overwritten at once by fay.
  EXPECT_EQ(assign(viaField, Value::text("eve")), "ok");
  EXPECT_EQ(assign(put, Value::text("fay")), "ok");
  EXPECT_EQ(both(), "C \"fay   |dan\"");

  // No table in the current area: the name is a variable.
  run("DbSelectArea(3)");
  // Area 3 holds no table, so NAME := v assigns a memory variable, read back through M->.
  // FIELD->NAME has no field to find and raises 14.
  EXPECT_EQ(assign(put, Value::text("var")), "ok");
  EXPECT_EQ(run("M->NAME"), "C \"var\"");
  EXPECT_EQ(assign(viaField, Value::text("x")), "E 14");
  run("DbSelectArea('ONE')");
  EXPECT_EQ(assign(put, Value::text("gus")), "ok");
  EXPECT_EQ(both(), "C \"gus   |dan\"") << "the field again once its area is current";
  EXPECT_EQ(run("M->NAME"), "C \"var\"");

  // TWO closed and another table opened in its area under its alias: NAME
  // is now numeric, at another position.
  run("DbSelectArea('TWO')");
  run("DbCloseArea()");
  // NUM is opened in TWO's area under the alias TWO. Its NAME is N(6,2) and comes second, after
  // QTY, so text is refused with 33 and 12.5 is stored with two decimals.
  run("DbUseArea(.F.,, 'DATA\\NUM', 'TWO', .F.)");
  run("DbAppend()");
  EXPECT_EQ(assign(put, Value::text("hal")), "E 33");
  EXPECT_EQ(assign(put, Value::number(12.5)), "ok");
  EXPECT_EQ(run("Str(TWO->NAME, 6, 2) + Str(TWO->QTY, 5)"), "C \" 12.50    0\"");
  EXPECT_EQ(assign(viaAlias, Value::number(3)), "ok");
  EXPECT_EQ(run("TWO->NAME"), "N 3.00");
  EXPECT_EQ(assign(viaAlias, Value::text("ivy")), "E 33");
  // And the other way: the first table back in the same area.
  run("DbCloseArea()");
  // DATA/TWO is back in the area, and its record 1 still holds dan. jo is padded to the three-byte
  // width, and a number is now refused.
  run("DbUseArea(.F.,, 'DATA\\TWO', 'TWO', .F.)");
  run("DbGoto(1)");
  EXPECT_EQ(assign(put, Value::text("jo")), "ok");
  EXPECT_EQ(both(), "C \"gus   |jo \"");
  EXPECT_EQ(assign(put, Value::number(1)), "E 33");
}

// An assignment to a field name and FieldPut() of the same value write the
// same: values cut or padded to the width, numbers too wide as asterisks,
// a value of another type refused with the data type error.
TEST_F(LibWorkArea, AssignmentAndFieldPutWriteFieldsAlike) {
  fs::create_directory(dir.path() / "DATA");
  run("DbCreate('DATA\\ALL', {{'C', 'C', 4, 0}, {'N', 'N', 5, 1}, {'D', 'D', 8, 0}, {'L', 'L', 1, 0},"
      " {'M', 'M', 10, 0}})");
  run("DbUseArea(.T.,, 'DATA\\ALL', 'ALL', .F.)");
  run("DbAppend()");
  // stored is what both ways of writing must leave: the field's bytes in brackets, a memo's length
  // as Len() renders it, or the rendered error. In N(5,1), 12.34 keeps 12.3, -9.96 rounds to
  // -10.0, and 123456 does not fit, so it shows as asterisks. The long memo text is 10 + 300 = 310
  // bytes.
  struct Row {
    const char* field;
    const char* value;
    const char* stored;  // the field's bytes (a memo's length), or the error
  } const rows[] = {
      {"C", "'ab'", "[ab  ]"},
      {"C", "'abcdef'", "[abcd]"},
      {"C", "''", "[    ]"},
      {"C", "5", "E 33"},
      {"C", "NIL", "E 33"},
      {"C", "M", "[memo]"},  // a memo's text
      {"N", "12.34", "[ 12.3]"},
      {"N", "-9.96", "[-10.0]"},
      {"N", "123456", "[*****]"},
      {"N", "'1'", "E 33"},
      {"D", "SToD('20240229')", "[20240229]"},
      {"D", "SToD('')", "[        ]"},
      {"D", "'20240229'", "E 33"},
      {"L", ".T.", "[T]"},
      {"L", "1", "E 33"},
      {"M", "'long text ' + Replicate('x', 300)", "N 310"},
      {"M", "''", "N 0"},
      {"M", "{1}", "E 33"},
  };
  // Fields other than the memo are read as raw bytes from the engine's current work area, so
  // padding and asterisks show exactly as stored.
  auto read = [&](const std::string& f) {
    if (f == "M") return run("Len(M)");
    dbf::WorkArea* a = areas.area();
    return "[" + a->getString(a->fieldIndex(f)) + "]";
  };
  // M holds 'memo', so the row that writes M into C copies a memo's text.
  run("M := 'memo'");
  for (const Row& r : rows) {
    const std::string f = r.field;
    // C is set again before each row, so every row that writes C starts from the same four bytes.
    run("FieldPut(1, 'seed')");
    std::string assigned = run(f + " := " + r.value);
    // When the assignment fails the field is not read, and FieldPut of the same value must fail
    // with the same rendering.
    std::string byName = assigned.starts_with("E ") ? assigned : read(f);
    std::string put = run("FieldPut(FieldPos('" + f + "'), " + r.value + ")");
    std::string byNumber = put.starts_with("E ") ? put : read(f);
    EXPECT_EQ(byName, r.stored) << f << " := " << r.value;
    EXPECT_EQ(byNumber, byName) << "FieldPut() of " << r.value << " into " << f;
  }
}

TEST_F(LibWorkAreaTable, LocksBetweenTwoOpensOfOneTable) {
  run("DbCloseAll()");
  // Two shared opens, A1 and A2, of one table. A1's lock on record 1 refuses A2 both that record
  // and the file lock. Record 2 locks fine, and once A1 unlocks, A2's FLock succeeds although A2
  // still holds record 2.
  run("DbUseArea(.T.,, 'DATA\\CLI', 'A1', .T.)");
  run("OrdListAdd('DATA\\CLI')");
  run("DbUseArea(.T.,, 'DATA\\CLI', 'A2', .T.)");
  run("DbSelectArea('A1')");
  run("DbGoto(1)");
  EXPECT_EQ(run("RLock()"), "L .T.");
  run("DbSelectArea('A2')");
  run("DbGoto(1)");
  EXPECT_EQ(run("RLock()"), "L .F.");
  EXPECT_EQ(run("FLock()"), "L .F.");
  run("DbGoto(2)");
  EXPECT_EQ(run("RLock()"), "L .T.");
  run("A1->(DbUnlock())");
  EXPECT_EQ(run("FLock()"), "L .T.");
  // A shared write without a lock is refused by the engine.
  run("DbUnlock()");
  EXPECT_EQ(run("NAME := 'x'"), "E 38");
  run("DbGoBottom()");
  run("DbSkip()");
  EXPECT_EQ(run("Eof()"), "L .T.");
  EXPECT_EQ(run("RLock()"), "L .T.") << "nothing to lock past the end";
}

TEST_F(LibWorkAreaTable, OpenRefusedByAnotherUserSetsNetErr) {
  run("DbCloseAll()");
  host::File holder;
  // holder opens Cli.dbf exclusively through the host layer, so the runtime's open is refused with
  // code 21 when no handler is set.
  ASSERT_TRUE(holder.open(dir.path() / "DATA" / "Cli.dbf", host::Access::Read, host::Share::Exclusive).isOk());
  EXPECT_EQ(run("DbUseArea(.T.,, 'DATA\\CLI',, .T.)"), "E 21");
  int seen = 0;
  rt.setErrorBlock(Value::block(makeNativeBlock([&](Runtime&, std::vector<Value>& args) {
    ErrorRef e = asError(args.at(0));
    ++seen;
    EXPECT_EQ(e->genCode, 21);
    EXPECT_EQ(e->osCode, 32);
    EXPECT_TRUE(e->canDefault);
    return Value::logical(false);  // default, as the program's handler answers
  })));
  // With the default answer the open returns NIL, sets NetErr() and leaves the area unused. Once
  // holder closes the file, the open succeeds and NetErr() is .F. again.
  EXPECT_EQ(run("DbUseArea(.T.,, 'DATA\\CLI',, .T.)"), "NIL");
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(run("NetErr()"), "L .T.");
  EXPECT_EQ(run("Used()"), "L .F.");
  holder.close();
  run("DbUseArea(.T.,, 'DATA\\CLI',, .T.)");
  EXPECT_EQ(run("NetErr()"), "L .F.");
  EXPECT_EQ(run("Used()"), "L .T.");
}

TEST_F(LibWorkAreaTable, AppendRefusedByAnotherUserSetsNetErr) {
  run("DbCloseAll()");
  run("DbUseArea(.T.,, 'DATA\\CLI',, .T.)");
  // Another user in the middle of an append holds the header lock (at
  // 0x7FFFFFFE or 0x40000000, as the table's lock scheme has it).
  host::File other;
  ASSERT_TRUE(other.open(dir.path() / "DATA" / "Cli.dbf", host::Access::ReadWrite, host::Share::Shared).isOk());
  // other holds both header lock bytes, so DbAppend raises 40. With the default answer it returns
  // NIL, sets NetErr() and adds no record.
  ASSERT_TRUE(other.lock(0x7FFFFFFE, 1, true, false).isOk());
  ASSERT_TRUE(other.lock(0x40000000, 1, true, false).isOk());
  EXPECT_EQ(run("DbAppend()"), "E 40");
  rt.setErrorBlock(Value::block(makeNativeBlock([&](Runtime&, std::vector<Value>& args) {
    ErrorRef e = asError(args.at(0));
    EXPECT_EQ(e->genCode, 40);
    EXPECT_TRUE(e->canDefault);
    return Value::logical(false);
  })));
  EXPECT_EQ(run("DbAppend()"), "NIL");
  EXPECT_EQ(run("NetErr()"), "L .T.");
  EXPECT_EQ(run("RecCount()"), "N 3");
  ASSERT_TRUE(other.unlock(0x7FFFFFFE, 1).isOk());
  ASSERT_TRUE(other.unlock(0x40000000, 1).isOk());
  run("DbAppend()");
  EXPECT_EQ(run("NetErr()"), "L .F.");
  EXPECT_EQ(run("RecCount()"), "N 4");
}

// The crossings from the engine and the OS into error objects: the general
// code of the one table, the place in the file, the os code and the detail.
TEST(ErrorCrossings, EngineAndHostStatusesBecomeErrorObjects) {
  // corrupt takes a file, a place and a detail. The place goes into the description in parentheses
  // and the detail into cargo, alongside the subsystem and subcode.
  dbf::Status page = dbf::Status::corrupt("/d/X.CDX", "page 0x400", "keys out of order");
  ErrorRef e = engineError(page, "DBSKIP");
  EXPECT_EQ(e->genCode, kErrCorruption);
  EXPECT_EQ(e->description, "Corruption detected (page 0x400)");
  EXPECT_EQ(e->fileName, "/d/X.CDX");
  EXPECT_EQ(e->operation, "DBSKIP");
  EXPECT_EQ(e->subSystem, "DBFCDX");
  EXPECT_EQ(e->subCode, 1032);
  ASSERT_TRUE(e->cargo.isText());
  EXPECT_EQ(e->cargo.asText(), "keys out of order");

  // A sharing status maps to the open code, carries an os code and can be both defaulted and
  // retried.
  dbf::Status held = dbf::Status::make(dbf::Errc::sharing, "/d/C.DBF", "open");
  e = engineError(held, "DBUSEAREA");
  EXPECT_EQ(e->genCode, kErrOpen);
  EXPECT_EQ(e->osCode, 32);
  EXPECT_EQ(e->description, "Open error");
  EXPECT_TRUE(e->canDefault && e->canRetry);

  host::Status full = host::Status::error(host::win::kDiskFull, 28, "write", "/d/AI000001.txt");
  // When the program's name is given, hostError uses it as fileName; otherwise, as the FOPEN call
  // shows, it uses the host status's path. The errno is written into the cargo text.
  e = hostError(kErrWrite, full, "QOUT", "TEMP\\AI000001.txt");
  EXPECT_EQ(e->genCode, kErrWrite);
  EXPECT_EQ(e->description, "Write error");
  EXPECT_EQ(e->osCode, host::win::kDiskFull);
  EXPECT_EQ(e->fileName, "TEMP\\AI000001.txt") << "the name the program gave";
  ASSERT_TRUE(e->cargo.isText());
  EXPECT_NE(e->cargo.asText().find("errno 28"), std::string::npos) << e->cargo.asText();
  EXPECT_FALSE(e->canRetry || e->canDefault) << "the caller decides the answers";
  EXPECT_EQ(hostError(kErrOpen, full, "FOPEN")->fileName, "/d/AI000001.txt");
}

// Every engine status maps onto a code of the one table, with that code's
// own description.
TEST(ErrorCrossings, EveryEngineStatusHasAKnownGeneralCode) {
  // Walks the integer values from notFound to unsupported, casting each back to Errc. Each must
  // map to a general code whose description is known, and that description must be the one the
  // status reports.
  for (int c = static_cast<int>(dbf::Errc::notFound); c <= static_cast<int>(dbf::Errc::unsupported); ++c) {
    dbf::ErrorInfo info = dbf::errorInfo(dbf::Status::make(static_cast<dbf::Errc>(c), "f", "write"));
    EXPECT_NE(genCodeDescription(info.genCode), "Unknown error") << c;
    EXPECT_EQ(info.description, genCodeDescription(info.genCode)) << c;
  }
}

TEST_F(LibWorkArea, DamagedTableIsACorruptionErrorNamingTheFile) {
  // Four bytes are too short for a table header. The handler records the error and answers .F.,
  // yet the open still reports 32, and unlike the sharing case NetErr() stays .F.
  dir.write("BAD.DBF", std::string("\x03\x7A\x01\x01", 4));  // a header cut short
  ErrorRef seen;
  rt.setErrorBlock(Value::block(makeNativeBlock([&](Runtime&, std::vector<Value>& args) {
    seen = asError(args.at(0));
    return Value::logical(false);
  })));
  EXPECT_EQ(run("DbUseArea(.T.,, 'bad')"), "E 32");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->genCode, 32);
  EXPECT_NE(seen->fileName.find("BAD.DBF"), std::string::npos) << seen->fileName;
  EXPECT_EQ(seen->description, "Corruption detected (header)");
  EXPECT_EQ(run("Used()"), "L .F.");
  EXPECT_EQ(run("NetErr()"), "L .F.");
}

}  // namespace
}  // namespace xb::testing
