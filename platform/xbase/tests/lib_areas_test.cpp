// The areas layer: whose evaluator runs a table's keys, and what an index
// file's own texts may do.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dbf/cdx.h"
#include "dbf/env.h"
#include "lib_scratch.h"
#include "lib_test_util.h"
#include "xb/lib_areas.h"
#include "xb/tables.h"

namespace xb::testing {
namespace {

namespace fs = std::filesystem;

// Over records 1..records, the key `text` (compiled as a file's) computes
// from each record's bytes what the evaluator gives for it, byte for byte:
// at the key's width, cut to each of the shorter lengths `cuts` gives, and
// padded longer. `where` names a record in a failure.
void expectKeysFromBytesMatch(DbfAreas& areas, dbf::WorkArea& area, const std::string& text, uint32_t records,
                              const std::function<std::vector<size_t>(size_t width)>& cuts,
                              const std::function<std::string(uint32_t r)>& where) {
  std::unique_ptr<dbf::CompiledKey> key;
  ASSERT_TRUE(areas.compileKey(text, area, dbf::ExprOrigin::File, &key).ok()) << text;
  for (uint32_t r = 1; r <= records; ++r) {
    ASSERT_TRUE(area.goTo(r).ok());
    dbf::KeyValue v;
    ASSERT_TRUE(key->eval(area, &v).ok()) << text;
    ASSERT_EQ(v.type, dbf::KeyValue::Type::Character) << text;
    std::vector<size_t> lengths = cuts(v.text.size());
    lengths.insert(lengths.begin(), v.text.size());
    lengths.push_back(v.text.size() + 4);
    for (size_t length : lengths) {
      std::string got(length, '?');
      ASSERT_TRUE(key->fromRecord(area, area.table().recordBytes(), got.data(), length)) << text;
      EXPECT_EQ(got, dbf::encodeCharKey(v.text, length)) << text << where(r) << " in " << length;
    }
  }
}

// Texts read from files compile against the functions marked pure only;
// a table of what passes and what is refused, with the reason the parser
// gives.
TEST_F(LibTest, DataExpressionsReachOnlyPureFunctions) {
  struct Row {
    const char* text;
    const char* refusal;  // "" when it compiles
  };
  const Row rows[] = {
      {"Str(DOC_NUM,11,0)+DIGV", ""},
      {"SubStr(StrZero(DOC_NUM,9),9)+Upper(APELLID1)+DToS(FECHA)", ""},
      {"IIf(Deleted(), Space(5), PadR(AllTrim(CODE), 5))", ""},
      {"MemoWrit('X.TXT', 'x')", "MEMOWRIT() is not allowed"},
      {"CODE + Str(FErase('X.TXT'))", "FERASE() is not allowed"},
      {"Eval({|| CODE})", "EVAL() is not allowed"},
      {"{|| FCreate('X.TXT')}", "FCREATE() is not allowed"},
      {"Type('CODE')", "TYPE() is not allowed"},
      {"DbSkip()", "DBSKIP() is not allowed"},
      {"&cKey", "a macro is not allowed"},
      {"CODE + &(cPart)", "a macro is not allowed"},
      {"(n := 1)", "an assignment is not allowed"},
      {"n++", "an assignment is not allowed"},
      {"--n", "an assignment is not allowed"},
      {"oWin:Close()", "a message to an object is not allowed"},
      {"NoSuchFn(CODE)", "NOSUCHFN() is not allowed"},
  };
  for (const Row& r : rows) {
    std::string error;
    ExprRef e = rt.tryCompileData(r.text, &error);
    if (*r.refusal == '\0') {
      EXPECT_TRUE(e) << r.text << ": " << error;
      EXPECT_TRUE(Runtime::tryCompile(r.text)) << r.text;
    } else {
      EXPECT_FALSE(e) << r.text;
      EXPECT_NE(error.find(r.refusal), std::string::npos) << r.text << ": " << error;
      // The program's own texts are not limited.
      EXPECT_TRUE(Runtime::tryCompile(r.text)) << r.text;
    }
  }
  // Registering a name again takes its mark away.
  rt.functions().add("UPPER", [](Runtime&, Args&) { return Value::text("side effect"); });
  EXPECT_FALSE(rt.tryCompileData("Upper(CODE)"));
}

// Keys made of fields, Upper(), DToS() and Str() are computed from the
// record's bytes when a tag is built. Over stored forms another program may
// leave (accented letters, empty and impossible dates, negative zero,
// asterisks, numbers that overflow the asked width) the direct form gives,
// byte for byte, what the evaluator gives; texts it does not know have no
// direct form.
TEST_F(LibTest, KeysFromRecordBytesMatchTheEvaluator) {
  ScratchFolder dir;
  DbfAreas areas(rt);
  run("DbCreate('K', {{'CODE', 'C', 6, 0}, {'NAME', 'C', 12, 0}, {'AMOUNT', 'N', 12, 2}, {'SMALL', 'N', 4, 1},"
      " {'DAY', 'D', 8, 0}})");
  run("DbUseArea(.T.,, 'K',, .F.)");
  dbf::WorkArea* area = areas.workspace().current();
  ASSERT_NE(area, nullptr);
  const char* rows[][5] = {
      {"C1    ",
       "Jos\xE9 \xD1\xFA\xF1"
       "ez  ",
       "     1234.50", " 2.5", "20240229"},
      {"c2    ", "\xE6sop \xFF\x9A\xF7\x9C\xE0\xFE", "    -1234.56", "-9.9", "        "},
      {"      ", "            ", "            ", "    ", "20231399"},
      {"Z9    ", "mixed Case  ", "************", "99.9", "19000101"},
      {"A     ", "abc         ", "       -0.00", "  .5", "00000000"},
      {"b     ", "\xC0\xDF\xD7xyz      ", "999999999.99", "-.05", "2024013 "},
  };
  for (auto& row : rows) {
    run("DbAppend()");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(area->table().putRaw(i, row[i]).ok()) << row[i];
  }
  run("DbCommit()");

  const char* direct[] = {
      "CODE",
      "Upper(NAME) + DToS(DAY)",
      "Str(AMOUNT, 12, 2) + CODE",
      "Str(AMOUNT, 8, 2)",
      "Str(AMOUNT, 12, 4)+NAME",
      "Str(SMALL, 3)",
      "Str(SMALL, 6, 3) + Upper(CODE) + NAME",
      "str(small, 2, 9)",
      "DToS(DAY)+CODE+upper( name )",
  };
  for (const char* text : direct)
    expectKeysFromBytesMatch(
        areas, *area, text, uint32_t(std::size(rows)), [](size_t w) { return std::vector<size_t>{w / 2}; },
        [](uint32_t r) { return " record " + std::to_string(r); });

  rt.declarePublic("cPart", Value::text("x"));
  const char* general[] = {
      "NAME + cPart",       "Left(NAME, 3)",        "K->NAME",         "FIELD->CODE", "Str(AMOUNT)",
      "Str(AMOUNT, -1)",    "Str(AMOUNT, 12.5, 2)", "Str(AMOUNT, nW)", "Upper(DAY)",  "DToS(NAME)",
      "Upper(NOSUCH)",      "NAME + 'X'",           "AMOUNT",          "DAY",         "(NAME)",
      "Upper(NAME + CODE)", "NAME - CODE",          "Upper(NAME) +",
  };
  char buf[64];
  for (const char* text : general) {
    std::unique_ptr<dbf::CompiledKey> key;
    if (!areas.compileKey(text, *area, dbf::ExprOrigin::Program, &key).ok()) continue;
    EXPECT_FALSE(key->fromRecord(*area, area->table().recordBytes(), buf, 10)) << text;
  }
  // A tag built over them, a deleted record left out by its FOR condition,
  // holds the evaluator's keys.
  ASSERT_TRUE(area->goTo(2).ok());
  ASSERT_TRUE(area->deleteRecord().ok());
  run("OrdCondSet('!Deleted()')");
  run("OrdCreate('K', 'BYNAME', 'Upper(NAME) + DToS(DAY)')");
  std::unique_ptr<dbf::CompiledKey> byName;
  ASSERT_TRUE(areas.compileKey("Upper(NAME) + DToS(DAY)", *area, dbf::ExprOrigin::Program, &byName).ok());
  std::vector<dbf::CdxEntry> want;
  for (uint32_t r : {1u, 3u, 4u, 5u, 6u}) {
    ASSERT_TRUE(area->goTo(r).ok());
    dbf::KeyValue v;
    ASSERT_TRUE(byName->eval(*area, &v).ok());
    want.push_back({v.text, r});
  }
  std::sort(want.begin(), want.end(), [](const dbf::CdxEntry& a, const dbf::CdxEntry& b) {
    return a.key < b.key || (a.key == b.key && a.recno < b.recno);
  });
  std::vector<dbf::CdxEntry> got;
  ASSERT_NE(area->tag(1), nullptr);
  ASSERT_TRUE(area->tag(1)->entries(&got).ok());
  EXPECT_EQ(got, want);

  // A function registered in the library's place is the one that runs,
  // in keys compiled before and after.
  std::unique_ptr<dbf::CompiledKey> before, after;
  ASSERT_TRUE(areas.compileKey("Upper(NAME)", *area, dbf::ExprOrigin::Program, &before).ok());
  EXPECT_TRUE(before->fromRecord(*area, area->table().recordBytes(), buf, 10));
  rt.functions().add("UPPER", [](Runtime&, Args&) { return Value::text("replaced"); });
  ASSERT_TRUE(areas.compileKey("Upper(NAME)", *area, dbf::ExprOrigin::Program, &after).ok());
  for (dbf::CompiledKey* key : {before.get(), after.get()}) {
    EXPECT_FALSE(key->fromRecord(*area, area->table().recordBytes(), buf, 10));
    dbf::KeyValue v;
    ASSERT_TRUE(key->eval(*area, &v).ok());
    EXPECT_EQ(v.text, "replaced");
  }
  run("DbCloseAll()");
}

// A Str() key over a stored number copies the stored text when it is
// already what Str() gives, and converts it otherwise. Over the texts a
// number field may hold (canonical, negative, zero and negative zero,
// leading zeros, signs, blanks, asterisks, other decimals, 15 and 16
// significant digits, NULs, garbage) and widths and decimals below, at and
// above the field's, every key is the evaluator's, byte for byte.
TEST_F(LibTest, StrKeysOfStoredNumbersMatchTheEvaluator) {
  ScratchFolder dir;
  DbfAreas areas(rt);
  run("DbCreate('S', {{'CODE', 'C', 3, 0}, {'AMOUNT', 'N', 12, 2}, {'WHOLE', 'N', 6, 0}, {'FINE', 'N', 20, 4},"
      " {'FRAC', 'N', 20, 12}})");
  run("DbUseArea(.T.,, 'S',, .F.)");
  dbf::WorkArea* area = areas.workspace().current();
  ASSERT_NE(area, nullptr);
  struct Stored {
    int field;         // 1 AMOUNT, 2 WHOLE, 3 FINE, 4 FRAC
    std::string text;  // blank padded on the left to the field's width
  };
  const Stored stored[] = {
      {1, "     1234.50"},
      {1, "    -1234.56"},
      {1, "        0.00"},
      {1, "       -0.00"},
      {1, "        0.05"},
      {1, "       -0.05"},
      {1, "        7.00"},
      {1, "999999999.99"},
      {1, "-99999999.99"},
      {1, "00001234.50"},
      {1, "   001234.50"},
      {1, "      -01.50"},
      {1, "    +1234.50"},
      {1, "            "},
      {1, "************"},
      {1, "     1234.5 "},
      {1, "1234.50     "},
      {1, "    1234.500"},
      {1, "      1234.5"},
      {1, "       1234."},
      {1, "        1234"},
      {1, "     1234,50"},
      {1, "         .50"},
      {1, "        -.50"},
      {1, "     12a4.50"},
      {1, "    12 34.50"},
      {1, "  - 1234.50"},
      {1, "      --1.00"},
      {1, "      1e3.00"},
      {1, std::string("\0\0\0\0\0 1234.50", 12)},
      {1, std::string("     1234.50", 11) + '\0'},
      {2, "     0"},
      {2, "    -0"},
      {2, "   123"},
      {2, "  -123"},
      {2, "000123"},
      {2, "999999"},
      {2, "-99999"},
      {2, "  12.5"},
      {2, "  12.0"},
      {2, "   12."},
      {2, "     *"},
      {3, "12345678901.2345"},
      {3, "-12345678901.2345"},
      {3, "123456789012.3456"},
      {3, "-123456789012.3456"},
      {3, "99999999999.9999"},
      {3, "999999999999999.0"},
      {3, "999999999999999"},
      {3, "9999999999999999"},
      {3, "0.0000"},
      {3, "-0.0000"},
      {3, "0.0001"},
      {3, "-0.000050"},
      {3, "0.30000000000000"},
      {3, "2.6749999999"},
      {3, "2.675"},
      {4, "0.000000000001"},
      {4, "-0.000000000001"},
      {4, "123.000000000001"},
      {4, "1234.000000000001"},
      {4, "0.000000000000"},
      {4, "-0.000000000000"},
      {4, "0.100000000000000"},
      {4, "0.00000000000001"},
      {4, "-0.00000000000001"},
  };
  for (size_t r = 0; r < std::size(stored); ++r) {
    run("DbAppend()");
    ASSERT_TRUE(area->table().putRaw(0, std::to_string(100 + r)).ok());
    const int width = area->field(stored[r].field).length;
    std::string text = stored[r].text;
    text.insert(0, size_t(std::max(0, width - int(text.size()))), ' ');
    ASSERT_EQ(text.size(), size_t(width)) << stored[r].text;
    ASSERT_TRUE(area->table().putRaw(stored[r].field, text).ok()) << text;
  }
  run("DbCommit()");

  const int sizes[][2] = {{12, 2}, {15, 2}, {8, 2},  {4, 2},  {3, 2},  {6, 0},   {3, 0},   {20, 0},
                          {10, 1}, {12, 3}, {20, 4}, {16, 4}, {19, 4}, {20, 12}, {14, 12}, {30, 14}};
  for (const char* name : {"AMOUNT", "WHOLE", "FINE", "FRAC"}) {
    for (auto [w, d] : sizes) {
      const std::string str = "Str(" + std::string(name) + ", " + std::to_string(w) + ", " + std::to_string(d) + ")";
      // Alone, and after another term so that it starts within the key.
      for (const std::string& text : {str, "CODE + " + str})
        // Cut within the padding or the digits.
        expectKeysFromBytesMatch(
            areas, *area, text, uint32_t(std::size(stored)),
            [](size_t w) {
              return std::vector<size_t>{w / 2, w - 2};
            },
            [&](uint32_t r) { return std::string(" over '") + stored[r - 1].text + "'"; });
    }
  }
  run("DbCloseAll()");
}

class LibAreasTable : public LibTest {
 protected:
  LibAreasTable() : areas(rt) {
    run("DbCreate('CLI', {{'CODE', 'C', 5, 0}, {'NAME', 'C', 10, 0}})");
    run("DbUseArea(.T.,, 'CLI',, .F.)");
    const char* rows[][2] = {{"C2", "Luis"}, {"C1", "Ana"}, {"C3", "Zoe"}};
    for (auto& row : rows) {
      run("DbAppend()");
      run(std::string("FieldPut(1, '") + row[0] + "')");
      run(std::string("FieldPut(2, '") + row[1] + "')");
    }
    run("OrdCreate('CLI', 'BYCODE', 'CODE')");
  }
  // Adds to CLI.cdx, with the table closed, a tag that stores keyText and
  // forText as its texts: another program could write any text there.
  void plantTag(const char* name, const char* keyText, const char* forText = "") {
    std::unique_ptr<dbf::detail::File> f;
    std::string path = (dir.path() / "CLI.cdx").string();
    ASSERT_TRUE(
        dbf::detail::env().open(path, dbf::detail::Access::ReadWrite, dbf::detail::Share::Exclusive, false, &f).ok());
    std::unique_ptr<dbf::CdxBag> bag;
    ASSERT_TRUE(dbf::CdxBag::open(std::move(f), dbf::CdxBag::Mode::Exclusive, &bag).ok());
    dbf::CdxTagDefinition tagDef{name, keyText, forText, dbf::KeyType::Character, 10, false, false};
    ASSERT_TRUE(bag->createTag(tagDef,
                               {{dbf::encodeCharKey("Ana", 10), 2},
                                {dbf::encodeCharKey("Luis", 10), 1},
                                {dbf::encodeCharKey("Zoe", 10), 3}},
                               nullptr)
                    .ok());
    ASSERT_TRUE(bag->flush().ok());
  }
  ScratchFolder dir;
  DbfAreas areas;
};

// A tag whose key would write a file is not run: opening the index reports
// it, naming the file and the tag, and the table opens with its other tags.
TEST_F(LibAreasTable, AnIndexTagThatWouldWriteAFileIsRefusedAndTheRestOpens) {
  run("DbCloseAll()");
  plantTag("HOSTILE", "MemoWrit('PWNED.TXT', 'x') .OR. NAME");
  plantTag("HOSTFOR", "NAME", "FErase('CLI.dbf') == 0");
  plantTag("BYNAME", "NAME");

  std::vector<ErrorRef> seen;
  rt.setErrorBlock(Value::block(makeNativeBlock([&](Runtime&, std::vector<Value>& args) {
    seen.push_back(asError(args.at(0)));
    return Value::logical(false);
  })));
  run("DbUseArea(.T.,, 'CLI',, .T.)");
  run("OrdListAdd('CLI')");
  EXPECT_FALSE(fs::exists(dir.path() / "PWNED.TXT"));
  EXPECT_TRUE(fs::exists(dir.path() / "CLI.dbf"));
  ASSERT_EQ(seen.size(), 2u);
  const char* tags[] = {"HOSTILE", "HOSTFOR"};
  const char* reasons[] = {"MEMOWRIT() is not allowed", "FERASE() is not allowed"};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_NE(seen[i]->fileName.find("CLI.cdx"), std::string::npos) << seen[i]->fileName;
    EXPECT_TRUE(seen[i]->canDefault);
    ASSERT_TRUE(seen[i]->cargo.isText());
    EXPECT_NE(seen[i]->cargo.asText().find(std::string("tag ") + tags[i]), std::string::npos)
        << seen[i]->cargo.asText();
    EXPECT_NE(seen[i]->cargo.asText().find(reasons[i]), std::string::npos) << seen[i]->cargo.asText();
  }
  EXPECT_EQ(run("Used()"), "L .T.");
  EXPECT_EQ(run("OrdName(1) + '/' + OrdName(2)"), "C \"BYCODE/BYNAME\"");
  run("OrdSetFocus('BYNAME')");
  run("DbGoTop()");
  EXPECT_EQ(run("FieldGet(2)"), "C \"Ana       \"");
  EXPECT_EQ(run("DbSeek('Zoe')"), "L .T.");
}

// Each runtime evaluates the keys of its own tables, whatever other
// runtimes the process holds and in whatever order they were made.
TEST_F(LibAreasTable, TwoRuntimesInOneProcessEachRunTheirOwnKeys) {
  run("DbCloseAll()");
  Runtime other;
  registerLibrary(other);
  auto later = std::make_unique<DbfAreas>(other);
  // A key that only this runtime can evaluate: CODEOF() is registered here
  // alone (marked pure, as a library function would be).
  static const FunctionEntry codeOf[] = {{"CODEOF", [](Runtime&, Args& a) { return Value::text(a.text(1)); }}};
  static const char* const pure[] = {"CODEOF"};
  rt.functions().add(codeOf);
  rt.functions().markPure(pure);
  run("DbUseArea(.T.,, 'CLI',, .F.)");
  run("OrdCreate('CLI', 'VIA', 'CodeOf(CODE)')");
  run("DbCloseAll()");
  run("DbUseArea(.T.,, 'CLI',, .T.)");
  run("OrdListAdd('CLI', 'VIA')");
  EXPECT_EQ(run("DbSeek('C3')"), "L .T.");
  EXPECT_EQ(run("NAME"), "C \"Zoe       \"");
  // The other runtime opens the same table and does not know CODEOF().
  std::vector<ErrorRef> seen;
  other.setErrorBlock(Value::block(makeNativeBlock([&](Runtime&, std::vector<Value>& args) {
    seen.push_back(asError(args.at(0)));
    return Value::logical(false);
  })));
  other.evalText("DbUseArea(.T.,, 'CLI',, .T.)");
  other.evalText("OrdListAdd('CLI')");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0]->cargo.asText().find("CODEOF()"), std::string::npos) << seen[0]->cargo.asText();
  // Dropping the other runtime leaves this one's keys working.
  later.reset();
  run("DbSkip(-1)");
  EXPECT_EQ(run("CODE"), "C \"C2   \"");
  run("DbAppend()");
  run("FieldPut(1, 'C0')");
  run("DbCommit()");
  EXPECT_EQ(run("DbSeek('C0')"), "L .T.");
  EXPECT_EQ(run("OrdKeyCount()"), "N 4");
}

// C++ code reads and writes fields by name and runs engine operations with
// the failures raised as the library's functions raise them.
TEST_F(LibAreasTable, TypedAccessReadsFieldsAndRaisesEngineFailures) {
  dbf::WorkArea* a = aliasArea(rt, "cli");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(aliasArea(rt, "NONE"), nullptr);
  run("DbGoTop()");
  EXPECT_EQ(fieldText(*a, "name"), "Ana       ");
  EXPECT_EQ(fieldText(*a, "NOPE"), "");
  // A number written into a text field by another program reads as that number.
  EXPECT_TRUE(putFieldText(*a, "NAME", " 12.50"));
  EXPECT_EQ(fieldNumber(*a, "NAME"), 12.5);
  EXPECT_EQ(fieldNumber(*a, "NOPE"), 0);
  EXPECT_FALSE(fieldLogical(*a, "NAME"));
  EXPECT_FALSE(putFieldText(*a, "NOPE", "x"));

  std::vector<ErrorRef> seen;
  bool retry = true;
  rt.setErrorBlock(Value::block(makeNativeBlock([&](Runtime&, std::vector<Value>& args) {
    seen.push_back(asError(args.at(0)));
    return Value::logical(retry);
  })));
  int calls = 0;
  auto refusedOnce = [&] {
    return ++calls == 1 ? dbf::Status::make(dbf::Errc::lockRefused, "CLI.dbf", "lock", "held") : dbf::Status();
  };
  bool defaulted = true;
  EXPECT_TRUE(engineCall(rt, "DBRLOCK", refusedOnce, &defaulted));
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->operation, "DBRLOCK");
  EXPECT_EQ(seen[0]->fileName, "CLI.dbf");
  retry = false;
  EXPECT_FALSE(engineCall(
      rt, "DBRLOCK", [] { return dbf::Status::make(dbf::Errc::lockRefused, "CLI.dbf", "lock", "held"); }, &defaulted));
  EXPECT_TRUE(defaulted);
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace xb::testing
