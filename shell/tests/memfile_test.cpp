/*
 * Tests the xBase memory-variable file format and its runtime commands. `encodeMem` and
 * `decodeMem` are checked on hand-built byte records, on round trips, on exact header offsets, on
 * values the format cannot hold and on damaged input. `memMaskMatch` is checked against wildcard
 * cases. The `MemRuntime` fixture then drives `saveMem`, `restoreMem` and the registered
 * `__MvSave`/`__MvRestore` functions through a runtime whose error block records each raised error
 * and returns false.
 */
#include "shell/memfile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "startup_fakes.h"
#include "xb/error.h"
#include "xb/lines.h"

namespace shell {
namespace {

using test::ScratchFolder;
using xb::Value;

// One record as another xBase program writes it: reserved bytes carry
// leftovers (its variable's address in memory), which readers ignore.
std::string record(const char* name, unsigned char type, unsigned char b16, unsigned char b17,
                   const std::string& payload) {
  // Each record has a 32-byte header, and the payload follows it directly. The name sits
  // NUL-padded from offset 0, the type byte is at 11, the payload length or display width is at
  // 16, and the decimals are at 17. The bytes written at 12–15, 20 and 31 are filler, and decoding
  // must not depend on them.
  std::string h(32, '\0');
  std::memcpy(h.data(), name, std::strlen(name));
  h[11] = static_cast<char>(type);
  h[12] = '\x34';
  h[13] = '\x12';
  h[14] = '\x7F';
  h[15] = '\x02';
  h[16] = static_cast<char>(b16);
  h[17] = static_cast<char>(b17);
  h[20] = '\x55';
  h[31] = '\x01';
  return h + payload;
}

// Numbers and dates travel as 8-byte doubles, so this yields the 8-byte payload that records of
// type 0xCE and 0xC4 carry.
std::string le64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);  // the test machine is little-endian, as the format
  return s;
}

std::string rendered(const Value& v) { return xb::renderValue(v); }

TEST(MemFile, ReadsAFileWrittenByAnotherProgram) {
  // Eight records and a closing 0x1A byte. Type 0xC3 and the plain 'C' both decode as character,
  // 0xCE as number, 0xC4 as date (a zero payload is an empty date) and 0xCC as logical (byte 1 is
  // .T.). The text length 6 includes its closing NUL, so "Se\xF1or" is five characters.
  const std::string bytes =
      record("CNOMBRE", 0xC3, 6, 0, std::string("Se\xF1or\0", 6)) + record("NTOTAL", 0xCE, 10, 2, le64(-1234.5)) +
      record("NCUENTA", 0xCE, 10, 0, le64(42)) + record("DFECHA", 0xC4, 1, 0, le64(2455198.0)) +  // 2010-01-01
      record("DVACIA", 0xC4, 1, 0, le64(0)) + record("LSI", 0xCC, 1, 0, std::string(1, '\x01')) +
      record("LNO", 0xCC, 1, 0, std::string(1, '\x00')) + record("CPLANO", 'C', 3, 0, std::string("ab\0", 3)) + "\x1A";
  bool damaged = true;
  std::vector<MemVar> vars = decodeMem(bytes, &damaged);
  EXPECT_FALSE(damaged);
  ASSERT_EQ(vars.size(), 8u);
  // Expected renderings pair the type letter with the value. NTOTAL's width 10 and decimals 2 give
  // "  -1234.50", and NCUENTA's decimals 0 give a right-aligned "42" in ten positions.
  const std::pair<const char*, const char*> expected[] = {
      {"CNOMBRE", "C\t\"Se\\xF1or\""},
      {"NTOTAL", "N\t  -1234.50"},
      {"NCUENTA", "N\t        42"},
      {"DFECHA", "D\t20100101"},
      {"DVACIA", "D\t        "},
      {"LSI", "L\t.T."},
      {"LNO", "L\t.F."},
      {"CPLANO", "C\t\"ab\""},
  };
  for (std::size_t i = 0; i < vars.size(); ++i) {
    EXPECT_EQ(vars[i].name, expected[i].first);
    EXPECT_EQ(rendered(vars[i].value), expected[i].second) << vars[i].name;
  }
  // The width and decimals come from header bytes 16 and 17 rather than from the number itself.
  EXPECT_EQ(vars[1].value.width(), 10);
  EXPECT_EQ(vars[1].value.decimals(), 2);
}

TEST(MemFile, WritesAndReadsBackEveryType) {
  // One entry per kind of value the format stores. They include an empty text, bytes above 0x7F, a
  // 300-character text whose length does not fit in one byte, and an empty date.
  const std::vector<MemVar> in = {
      {"LPARMFUENT", Value::text("COURIER NEW")},
      {"EMPTY", Value::text("")},
      {"ACCENTS", Value::text("A\xD1O\xE9")},
      {"LONGTEXT", Value::text(std::string(300, 'x'))},  // length needs the high byte
      {"LPARMMSP01", Value::number(-5.5, 0, 2)},
      {"BIG", Value::number(123456789012.0)},
      {"WHEN", Value::date(xb::julianFromYmd(2011, 2, 28))},
      {"NODATE", Value::emptyDate()},
      {"YES", Value::logical(true)},
      {"NO", Value::logical(false)},
  };
  bool damaged = true;
  std::vector<MemVar> out = decodeMem(encodeMem(in), &damaged);
  EXPECT_FALSE(damaged);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].name, in[i].name);
    EXPECT_EQ(rendered(out[i].value), rendered(in[i].value)) << in[i].name;
  }
  // A number keeps its decimals and the width Str() showed it with.
  EXPECT_EQ(out[4].value.decimals(), 2);
  // `numberToStr` compares the width as well as the value, so the decoded number must print
  // exactly like the original.
  EXPECT_EQ(xb::numberToStr(out[4].value), xb::numberToStr(in[4].value));
}

TEST(MemFile, HeaderBytesFollowTheLayout) {
  std::string b = encodeMem(
      {{"lParmNegra", Value::logical(true)}, {"lParmLaser", Value::integer(1)}, {"nVeryLongName", Value::text("ab")}});
  // Expected size is 33 + 40 + 35 + 1 bytes. That is 32-byte headers plus a 1-byte logical, an
  // 8-byte number and "ab" with its NUL, then the 0x1A terminator.
  ASSERT_EQ(b.size(), 33u + 40u + 35u + 1u);
  // Names are stored upper-cased.
  EXPECT_EQ(b.substr(0, 11), std::string("LPARMNEGRA\0", 11));
  EXPECT_EQ(static_cast<unsigned char>(b[11]), 0xCC);
  // Byte 32 is the first payload byte. A logical occupies one byte, and 1 stands for true.
  EXPECT_EQ(b[16], 1);
  EXPECT_EQ(b[32], 1);
  EXPECT_EQ(static_cast<unsigned char>(b[33 + 11]), 0xCE);
  EXPECT_EQ(b[33 + 16], 10);  // an integer shows in ten positions
  EXPECT_EQ(b[33 + 17], 0);
  const std::size_t c = 33 + 40;
  EXPECT_EQ(b.substr(c, 11), std::string("NVERYLONGN\0", 11));  // cut to ten
  EXPECT_EQ(static_cast<unsigned char>(b[c + 11]), 0xC3);
  EXPECT_EQ(b[c + 16], 3);  // the closing NUL counts
  EXPECT_EQ(b.substr(c + 32, 3), std::string("ab\0", 3));
  EXPECT_EQ(b.back(), '\x1A');
}

TEST(MemFile, LeavesOutWhatTheFormatCannotHold) {
  // Only OK survives. An array and a NIL have no record type. A text of kMemMaxText characters is
  // dropped while one of kMemMaxText − 1 is kept, so the limit is exclusive.
  std::string b = encodeMem({{"ARR", Value::newArray(2)},
                             {"NIL", Value()},
                             {"HUGE", Value::text(std::string(kMemMaxText, 'x'))},
                             {"OK", Value::text(std::string(kMemMaxText - 1, 'x'))}});
  std::vector<MemVar> out = decodeMem(b);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, "OK");
  EXPECT_EQ(out[0].value.asText().size(), kMemMaxText - 1);
}

TEST(MemFile, DamagedFileKeepsTheRecordsBeforeTheDamage) {
  // A valid first record precedes each broken one, showing that decoding stops at the damage but
  // returns what it read before.
  std::string good = record("LPARMNEGRA", 0xCC, 1, 0, std::string(1, '\x01'));
  const struct {
    const char* what;
    std::string tail;
  } cases[] = {
      {"text longer than the file", record("CTEXTO", 0xC3, 200, 0, "abc")},
      {"number cut short", record("NUMERO", 0xCE, 10, 0, "\x01\x02")},
      {"unknown type", record("MEMO", 0xCD, 10, 0, std::string(10, 'm'))},
  };
  for (const auto& c : cases) {
    bool damaged = false;
    std::vector<MemVar> out = decodeMem(good + c.tail, &damaged);
    EXPECT_TRUE(damaged) << c.what;
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0].name, "LPARMNEGRA");
  }
  // A file cut inside a header simply ends.
  bool damaged = true;
  // Twenty bytes are fewer than a 32-byte header. A truncated header is taken as the end of the
  // file, not as damage, so the flag ends false.
  EXPECT_EQ(decodeMem(good + std::string(20, '\0'), &damaged).size(), 1u);
  EXPECT_FALSE(damaged);
}

// Matching ignores case and covers the whole name. `*` stands for any run of characters, including
// none, and `?` for exactly one. For example, "A*B" rejects "AXXBC" because the trailing C is left
// unmatched.
TEST(MemFile, MaskMatchesLikeSaveAllLike) {
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"lParm*", "LPARMIMPNR", true}, {"lParm*", "lparmsepdc", true}, {"lParm*", "LPARM", true},
      {"lParm*", "LPAR", false},      {"lParm*", "XLPARM", false},    {"*", "ANYTHING", true},
      {"L?ARM*", "LPARMX", true},     {"L?ARM*", "LARM", false},      {"*IMP*", "LPARMIMPNR", true},
      {"A*B", "AXXB", true},          {"A*B", "AXXBC", false},        {"A*B*C", "ABBBC", true},
  };
  for (const auto& c : cases) EXPECT_EQ(memMaskMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

// Gives each test a scratch program folder for the files and a runtime. Raised errors are
// collected in `errors` instead of interrupting the test.
class MemRuntime : public ::testing::Test {
 protected:
  ScratchFolder folder;
  xb::Runtime rt;
  std::vector<xb::ErrorRef> errors;

  void SetUp() override {
    // The error block returns .F., so the failing operation gets a failure result instead of a
    // retry.
    rt.setErrorBlock(Value::block(xb::makeNativeBlock([this](xb::Runtime&, std::vector<Value>& a) {
      errors.push_back(xb::asError(a.at(0)));
      return Value::logical(false);
    })));
  }
};

// The candidate list is filtered by the mask and by what the format can store. "G_CAMINO" fails
// the mask, "lParmArr" is an array and "lParmGone" is not declared. The three names left are
// written sorted by name, not in list order.
TEST_F(MemRuntime, SavesOnlyMatchingVisibleVariablesInNameOrder) {
  rt.declarePublic("lParmNegra", Value::logical(true));
  rt.declarePublic("lParmFuent", Value::text("LUCIDA CONSOLE"));
  rt.declarePublic("G_CAMINO", Value::text("X\\"));
  rt.declarePublic("lParmArr", Value::newArray(1));  // not storable
  xb::Frame f(rt, "PARAMETRIZA");
  // `lParmLaser` is private to the `PARAMETRIZA` frame, which is still active when `saveMem` runs,
  // so it is visible and saved.
  rt.declarePrivate("lParmLaser", Value::integer(2));  // a visible private counts
  ASSERT_TRUE(saveMem(rt, "DrnParam.mem", "lParm*",
                      {"lParmNegra", "G_CAMINO", "lParmLaser", "lParmFuent", "lParmArr", "lParmGone"}));
  std::vector<MemVar> out = decodeMem(ScratchFolder::read(folder.program() / "DrnParam.mem"));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].name, "LPARMFUENT");
  EXPECT_EQ(out[1].name, "LPARMLASER");
  EXPECT_EQ(out[2].name, "LPARMNEGRA");
  EXPECT_TRUE(errors.empty());

  // EXCEPT: every name that does not match.
  ASSERT_TRUE(saveMem(rt, "OTROS.MEM", "lParm*", {"lParmNegra", "G_CAMINO"}, false));
  out = decodeMem(ScratchFolder::read(folder.program() / "OTROS.MEM"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, "G_CAMINO");
}

// The file holds four variables. `restoreMem` assigns only those that both match the mask and are
// already declared. It returns their upper-cased names in file order.
TEST_F(MemRuntime, RestoresOnlyExistingVariablesThatMatch) {
  folder.write("DrnParam.mem", encodeMem({{"LPARMFUENT", Value::text("LUCIDA CONSOLE")},
                                          {"G_CAMINO", Value::text("\\OTRO\\")},
                                          {"LPARMNUEVO", Value::integer(7)},
                                          {"LPARMMSP01", Value::number(5.5, 0, 2)}}));
  rt.declarePublic("lParmFuent", Value::text("COURIER NEW"));
  rt.declarePublic("lParmMsp01", Value::number(0, 0, 2));
  rt.declarePublic("G_CAMINO", Value::text(""));
  std::vector<std::string> restored = restoreMem(rt, "DrnParam.mem", "LPARM*");
  EXPECT_EQ(restored, (std::vector<std::string>{"LPARMFUENT", "LPARMMSP01"}));
  EXPECT_EQ(rt.variable("lParmFuent").asText(), "LUCIDA CONSOLE");
  // The restored value replaces the declared number, 0 becomes 5.5.
  EXPECT_DOUBLE_EQ(rt.variable("lParmMsp01").asNumber(), 5.5);
  EXPECT_EQ(rt.variable("G_CAMINO").asText(), "");  // outside the mask
  EXPECT_FALSE(rt.isVariable("LPARMNUEVO"));        // unknown names have no effect
}

// A missing file raises one kErrOpen error carrying the file name, returns an empty list and
// leaves the variables untouched.
TEST_F(MemRuntime, MissingFileRaisesAnOpenError) {
  rt.declarePublic("lParmFuent", Value::text("COURIER NEW"));
  EXPECT_TRUE(restoreMem(rt, "NOHAY.MEM").empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->genCode, xb::kErrOpen);
  EXPECT_EQ(errors[0]->fileName, "NOHAY.MEM");
  EXPECT_EQ(rt.variable("lParmFuent").asText(), "COURIER NEW");

  // A folder that does not exist cannot take the file either.
  EXPECT_FALSE(saveMem(rt, "NOFOLDER\\X.MEM", "*", {"lParmFuent"}));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1]->genCode, xb::kErrCreate);
}

TEST_F(MemRuntime, RegisteredFunctionsSaveAndRestore) {
  // The lambda supplies the candidate names that the registered functions consider. "cOtra" fails
  // the 'lParm*' mask, so the file ends up with one record.
  registerMemFunctions(rt, [](xb::Runtime&) { return std::vector<std::string>{"lParmNegra", "cOtra"}; });
  rt.declarePublic("lParmNegra", Value::logical(true));
  rt.declarePublic("cOtra", Value::text("x"));
  rt.evalText("__MvSave('P.MEM', 'lParm*', .T.)");
  rt.assign("lParmNegra", Value::logical(false));
  // Restoring after the assignment to .F. brings back the saved .T.
  rt.evalText("__MvRestore('P.MEM', .T.)");
  EXPECT_TRUE(rt.variable("lParmNegra").asLogical());
  EXPECT_EQ(decodeMem(ScratchFolder::read(folder.program() / "P.MEM")).size(), 1u);
}

}  // namespace
}  // namespace shell
