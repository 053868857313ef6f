// Tables and memo files: the fixtures, round trips through an independent
// reader, pack/zap/append-from, corruption and failing writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "dbf/env.h"
#include "dbf/short_bytes.h"
#include "dbf/table.h"
#include "dbf/value.h"
#include "dbf_test_util.h"

using namespace dbf;
using dbftest::fixture;
using dbftest::ScratchDir;
using dbftest::slurp;
using dbftest::spit;

namespace {

// Strips blanks from both ends, not just the tail. A field of nothing but blanks has no first
// non-blank, so it comes back as "" instead of going through substr with npos.
std::string trim(std::string s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// One cell of a *-records.tsv manifest as our engine reads the field.
std::string manifestCell(Table& t, int i) {
  // Each cell follows the field's type so that it matches the manifest's text. C and M values are
  // quoted whole, so trailing padding counts in the comparison. N values are formatted back to the
  // field's width and decimals, then trimmed: 1.5 in an N(10,2) field compares as "1.50". A blank
  // date gives eight blanks from dtos, which trim to "".
  const Field& f = t.field(i);
  switch (f.type) {
    case 'C':
      return dbftest::quote(t.getString(i));
    case 'N':
      return trim(formatNumber(t.getNumber(i), f.length, f.decimals));
    case 'D':
      return trim(dtos(t.getDate(i)));
    case 'L':
      return t.getLogical(i) ? "T" : "F";
    case 'M': {
      std::string text;
      Status s = t.getMemo(i, &text);
      // A memo that fails to read records a failure here but still returns its quoted text, so the
      // cell comparison reports the same record and field too.
      EXPECT_TRUE(s.ok()) << s.message();
      return dbftest::quote(text);
    }
  }
  // Reached only for a field type outside the five handled above.
  return "?";
}

// Despite the name, a failed open is only a non-fatal expectation. t starts empty and is returned
// as Table::open left it, so callers that go on to use the table check the pointer themselves.
std::unique_ptr<Table> openOrDie(const std::string& path, OpenOptions o = {}) {
  std::unique_ptr<Table> t;
  Status s = Table::open(path, o, &t);
  EXPECT_TRUE(s.ok()) << s.message();
  return t;
}

}  // namespace

// Each parameter is a lowercase base name. The table is opened as the uppercase .DBF, and its
// manifests are "<base>-struct.tsv" and "<base>-records.tsv".
class DbfFixtureTables : public ::testing::TestWithParam<const char*> {};

TEST_P(DbfFixtureTables, StructureAndEveryRecordMatchManifest) {
  std::string base = GetParam();
  std::string upper = base;
  // Only the table name is uppercased; the manifest names keep the parameter's case.
  for (char& c : upper) c = char(std::toupper(c));
  OpenOptions ro;
  ro.readOnly = true;
  auto t = openOrDie(fixture(upper + ".DBF"), ro);
  ASSERT_TRUE(t);

  // Row 0 of each TSV is a heading, hence the -1 on the count and the +1 on each index. Struct
  // columns are name, type, length and decimals, in field order.
  auto st = dbftest::readTsv(fixture(base + "-struct.tsv"));
  ASSERT_EQ(int(st.size()) - 1, t->fieldCount());
  for (int i = 0; i < t->fieldCount(); ++i) {
    const Field& f = t->field(i);
    EXPECT_EQ(st[size_t(i) + 1][0], f.name);
    EXPECT_EQ(st[size_t(i) + 1][1], std::string(1, f.type));
    EXPECT_EQ(std::stoi(st[size_t(i) + 1][2]), f.length);
    EXPECT_EQ(std::stoi(st[size_t(i) + 1][3]), f.decimals);
  }

  // A records row holds the record number, then "1" when the record is deleted, then one cell per
  // field starting at column 2.
  auto rows = dbftest::readTsv(fixture(base + "-records.tsv"));
  ASSERT_EQ(rows.size() - 1, t->recCount());
  for (size_t r = 1; r < rows.size(); ++r) {
    ASSERT_TRUE(t->go(uint32_t(r)).ok());
    ASSERT_EQ(std::to_string(r), rows[r][0]);
    EXPECT_EQ(rows[r][1] == "1", t->deleted()) << "record " << r;
    for (int i = 0; i < t->fieldCount(); ++i)
      EXPECT_EQ(rows[r][size_t(i) + 2], manifestCell(*t, i)) << "record " << r << " field " << t->field(i).name;
  }
  // Past the last record: the phantom, blank and not deleted.
  ASSERT_TRUE(t->go(t->recCount() + 1).ok());
  // Going to recCount() + 1 succeeds and stands on the phantom record, whose recno is that number.
  EXPECT_TRUE(t->atPhantom());
  EXPECT_EQ(t->recCount() + 1, t->recno());
  EXPECT_FALSE(t->deleted());
}

INSTANTIATE_TEST_SUITE_P(All, DbfFixtureTables, ::testing::Values("decl", "decl0", "big"));

TEST(DbfStatus, AFailureKeepsItsTextsThroughCopiesAndAnOkStatusHasNone) {
  // A default Status is ok, carries no file or detail, and its message is the plain word "ok".
  Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ("", ok.file());
  EXPECT_EQ("", ok.detail());
  EXPECT_EQ("ok", ok.message());

  // The arguments show in the message as "operation file (where): detail". The code itself does
  // not appear there.
  Status s = Status::make(Errc::io, "T.DBF", "write", "disk full", "record 3");
  // osError is shown in the message as errno. winCode is not shown, but it is what errorInfo
  // reports as osCode.
  s.osError = 28;
  s.winCode = 112;
  // The copy owns its texts: changing where on the copy leaves s untouched, and later setDetail on
  // copy does not reach ok, which was assigned from it.
  Status copy = s;
  copy.setWhere("record 4");
  EXPECT_EQ("write T.DBF (record 3): disk full [errno 28]", s.message());
  EXPECT_EQ("write T.DBF (record 4): disk full [errno 28]", copy.message());
  ok = copy;
  copy.setDetail("changed");
  EXPECT_EQ("write T.DBF (record 4): disk full [errno 28]", ok.message());
  const ErrorInfo e = errorInfo(ok);
  EXPECT_EQ(codes::kErrWrite, e.genCode);
  EXPECT_EQ(112, e.osCode);
  EXPECT_EQ("T.DBF", e.file);
  EXPECT_EQ("record 4", e.where);

  // Texts set one by one on a status that had none.
  Status late;
  // With no operation or file set, the message falls back to "error: " followed by the detail.
  late.code = Errc::corrupt;
  late.setDetail("bad page");
  EXPECT_EQ("error: bad page", late.message());
  // A moved-from status hands over both its code and its texts.
  Status moved = std::move(late);
  EXPECT_EQ(Errc::corrupt, moved.code);
  EXPECT_EQ("bad page", moved.detail());
}

TEST(DbfValues, NumbersRoundHalfAwayFromZeroOnTheirDecimalForm) {
  // Each case gives a value, a field width, a decimal count and the exact text expected. The
  // double nearest 1.005 lies just below it, yet the expected text is "1.01": rounding goes by the
  // value's decimal form, half away from zero, so -2.675 gives -2.68. A value too wide for its
  // field fills it with asterisks, and -0.001 rounds to "0.00" with no minus sign.
  struct Case {
    double v;
    int width, dec;
    const char* text;
  } cases[] = {
      {1.005, 14, 2, "          1.01"},
      {2.675, 6, 2, "  2.68"},
      {-2.675, 6, 2, " -2.68"},
      {0.125, 5, 2, " 0.13"},
      {0.115, 5, 2, " 0.12"},
      {-0.001, 6, 2, "  0.00"},
      {99999999999.99, 14, 2, "99999999999.99"},
      {123456, 5, 0, "*****"},
      {-1234.5, 8, 0, "   -1235"},
      {9.995, 5, 2, "10.00"},
      {0.3, 4, 1, " 0.3"},
      {1e-300, 6, 2, "  0.00"},
      {12.5, 3, 0, " 13"},
      {-9.5, 3, 0, "-10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, formatNumber(c.v, c.width, c.dec)) << c.v;
  }
  // Blank text and an overflow of asterisks both parse as zero.
  EXPECT_EQ(0.0, parseNumber("     "));
  EXPECT_EQ(-1234.5, parseNumber(" -1234.50"));
  EXPECT_EQ(0.0, parseNumber("**********"));
}

// Values a field holds exactly (n / 10^dec) take the short way; the text
// must fill the field's width exactly, from one to many characters, with
// its sign, its blanks or its asterisks, and nothing around it.
TEST(DbfValues, ExactValuesFillTheirFieldExactly) {
  // Each of these cases is held exactly at its decimal count, so formatExactNumber must accept it.
  // Widths run from 1 up to 60, past the 48 and 49 edges.
  struct Case {
    double v;
    int width, dec;
    std::string text;
  } cases[] = {
      {12345.67, 12, 2, "    12345.67"},
      {12345.67, 8, 2, "12345.67"},
      {12345.67, 7, 2, "*******"},
      {-12345.67, 9, 2, "-12345.67"},
      {-12345.67, 8, 2, "********"},
      {-0.0, 5, 2, " 0.00"},
      {0.0, 1, 0, "0"},
      {7, 1, 0, "7"},
      {-7, 1, 0, "*"},
      {-7, 2, 0, "-7"},
      {0.5, 4, 1, " 0.5"},
      {-0.05, 5, 2, "-0.05"},
      {123.456789012, 14, 9, " 123.456789012"},
      {1.5, 20, 3, "               1.500"},
      {4503599627370.49, 17, 2, " 4503599627370.49"},
      {42, 48, 0, std::string(46, ' ') + "42"},
      {42, 49, 0, std::string(47, ' ') + "42"},
      {-3.25, 60, 2, std::string(55, ' ') + "-3.25"},
  };
  for (const Case& c : cases) {
    // The buffer has one '#' guard on each side. Any write outside the field's width shows up as a
    // changed guard.
    std::string buf(size_t(c.width) + 2, '#');
    EXPECT_TRUE(formatExactNumber(c.v, c.width, c.dec, buf.data() + 1)) << c.v;
    EXPECT_EQ("#" + c.text + "#", buf) << c.v << " " << c.width << "," << c.dec;
    buf.assign(size_t(c.width) + 2, '#');
    // formatNumberInto and formatNumber must give the same text as the exact path for the same
    // value.
    formatNumberInto(c.v, c.width, c.dec, buf.data() + 1);
    EXPECT_EQ("#" + c.text + "#", buf) << c.v << " " << c.width << "," << c.dec;
    EXPECT_EQ(c.text, formatNumber(c.v, c.width, c.dec)) << c.v << " " << c.width << "," << c.dec;
  }
}

// Every count of digits, each side of the 32-bit and four-digit steps of the
// fast path, against the C library's rounding of the same double (exact
// here: below 2^52 / 10^dec the double is within half a last decimal).
TEST(DbfValues, ExactValuesGiveTheirDigitsAtEveryLength) {
  // Small counts of digits and the four-digit edges around 9999 and 10000.
  std::vector<long long> ns = {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 10001, 99999, 123456789};
  // Each power of ten from 10 to 10^15, one below it, and seven above it, so every count of digits
  // is met on both sides of its step.
  for (long long p = 10; p <= 1000000000000000LL; p *= 10) {
    ns.push_back(p - 1);
    ns.push_back(p);
    ns.push_back(p + 7);
  }
  // Values around the 32-bit limit, and the largest value below 2^52.
  for (long long n : {4294967295LL, 4294967296LL, 4294967297LL, 4503599627370495LL}) ns.push_back(n);
  for (int dec = 0; dec <= 9; ++dec) {
    const double scale = std::pow(10.0, dec);
    for (long long n : ns) {
      // Beyond 2^52 a double no longer holds each integer, so snprintf's text could not serve as
      // the expected one.
      if (double(n) >= 4503599627370496.0) continue;
      for (int sign : {1, -1}) {
        // Only the one zero is tested, never a negative one.
        if (n == 0 && sign < 0) continue;
        const double v = sign * (double(n) / scale);
        char want[64];
        // The C library's text gives the expected field; len counts its sign, digits and point.
        const int len = std::snprintf(want, sizeof want, "%.*f", dec, v);
        // Near 2^52 the product with 10^dec may miss n: the general way
        // then writes the field, to the same text.
        const bool fast = n <= 4294967295LL;
        // Widths tried are exactly the text's length, three wider, and 40 wide. The wider ones
        // must left-pad with blanks.
        for (int width : {len, len + 3, 40}) {
          const std::string field = "#" + std::string(size_t(width - len), ' ') + want + "#";
          std::string buf(size_t(width) + 2, '#');
          if (formatExactNumber(v, width, dec, buf.data() + 1))
            EXPECT_EQ(field, buf) << n << " " << dec;
          else
            EXPECT_FALSE(fast) << n << " " << dec;
          buf.assign(size_t(width) + 2, '#');
          formatNumberInto(v, width, dec, buf.data() + 1);
          EXPECT_EQ(field, buf) << n << " " << dec;
        }
        // A field one character too narrow must be filled with asterisks only. One-character texts
        // are skipped because that would leave a width of zero.
        if (len == 1) continue;
        // The buffer is one byte longer than the field, so the last two '#' must survive, since
        // the field holds len - 1 characters.
        std::string narrow(size_t(len) + 1, '#');
        formatNumberInto(v, len - 1, dec, narrow.data());
        EXPECT_EQ(std::string(size_t(len) - 1, '*') + "##", narrow) << n << " " << dec;
      }
    }
  }
}

// Field bytes are moved by size class with overlapping moves: each length
// writes exactly its own bytes.
TEST(DbfFieldBytes, CopiesAndBlanksTouchExactlyTheirLength) {
  // Letters that cycle every 26 bytes make a copy taken from the wrong offset show up as wrong
  // text.
  std::string src(80, '\0');
  for (size_t i = 0; i < src.size(); ++i) src[i] = char('a' + i % 26);
  // Lengths 0 through 72 cover every size class, and the lengths on both sides of each step.
  for (size_t n = 0; n <= 72; ++n) {
    std::string dst(n + 2, '#');
    detail::copyShort(dst.data() + 1, src.data(), n);
    EXPECT_EQ("#" + src.substr(0, n) + "#", dst) << n;
    dst.assign(n + 2, '#');
    detail::blankShort(dst.data() + 1, n);
    EXPECT_EQ("#" + std::string(n, ' ') + "#", dst) << n;
  }
}

TEST(DbfValues, DatesAsJulianDays) {
  struct Case {
    int y, m, d;
    int32_t jd;
  } cases[] = {{2000, 1, 1, 2451545}, {2000, 2, 29, 2451604}, {1900, 3, 1, 2415080}, {1, 1, 1, 1721426}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.jd, julianFromYmd(c.y, c.m, c.d));
    int y, m, d;
    ymdFromJulian(c.jd, &y, &m, &d);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.m, m);
    EXPECT_EQ(c.d, d);
  }
  // Every day of the calendar reads back as itself, one Julian day after
  // the one before; past the last one the text is blank.
  int32_t before = julianFromYmd(1, 1, 1) - 1;
  for (int y = 1; y <= 9999; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= daysInMonth(y, m); ++d) {
        const int32_t jd = julianFromYmd(y, m, d);
        int yy = 0, mm = 0, dd = 0;
        ymdFromJulian(jd, &yy, &mm, &dd);
        // Stops at the first bad day, so that one error in the conversion does not report millions
        // of failures.
        if (jd != before + 1 || yy != y || mm != m || dd != d) {
          ADD_FAILURE() << y << "-" << m << "-" << d << " is day " << jd << ", reads back as " << yy << "-" << mm
                        << "-" << dd;
          return;
        }
        before = jd;
      }
  // After the loop, before holds the last day of year 9999, which is the final day dtos can write.
  // The next day gives blanks.
  EXPECT_EQ("99991231", dtos(before));
  EXPECT_EQ("        ", dtos(before + 1));
  EXPECT_EQ("20000229", dtos(julianFromDtos("20000229")));
  // Day zero stands for an empty date and writes as eight blanks.
  EXPECT_EQ("        ", dtos(0));
  // These all parse to zero. They are a blank date, February 29 in a century year that is not a
  // leap year, month 13, text that is not eight digits, and February 30.
  for (const char* bad : {"        ", "19000229", "20011301", "2000-1-1", "20000230"})
    EXPECT_EQ(0, julianFromDtos(bad)) << bad;
}

namespace {

// Field indexes used by the tests below are CODE 0, NAME 1, AMOUNT 2, WHEN 3, OK 4 and NOTES 5,
// the memo field.
Structure sampleStructure() {
  return {{"CODE", 'C', 10, 0}, {"NAME", 'C', 30, 0}, {"AMOUNT", 'N', 12, 2},
          {"WHEN", 'D', 8, 0},  {"OK", 'L', 1, 0},    {"NOTES", 'M', 10, 0}};
}

// Decodes a table with python3-dbfread and prints one line per record:
// deleted flag and fields as dbfread sees them.
std::string dbfreadDump(const std::string& path) {
  // Live records are printed first with "L", then deleted ones with "D". The expected dumps
  // therefore list deleted records last, whatever their record numbers. ascii() turns latin-1
  // bytes into \x escapes, so the comparison stays in plain ASCII.
  std::string py =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='latin-1', load=True, char_decode_errors='strict')\n"
      "for r in t.records: print('L|' + '|'.join(ascii(v) for v in r.values()))\n"
      "for r in t.deleted: print('D|' + '|'.join(ascii(v) for v in r.values()))\n";
  std::string script = path + ".py";
  spit(script, py);
  int rc = 0;
  // stderr joins stdout, so a failing script's traceback shows in the failure message.
  std::string out = dbftest::run("/usr/bin/python3 " + script + " " + path + " 2>&1", &rc);
  EXPECT_EQ(0, rc) << out;
  return out;
}

}  // namespace

TEST(DbfTableWrite, RoundTripReadsBackInIndependentReader) {
  ScratchDir dir;
  std::string path = dir.file("T.DBF");
  ASSERT_TRUE(Table::create(path, sampleStructure()).ok());
  OpenOptions ex;
  ex.exclusive = true;
  auto t = openOrDie(path, ex);
  struct Row {
    const char* code;
    const char* name;
    double amount;
    int32_t date;
    bool ok;
    std::string notes;
    bool del;
  } rows[] = {
      {"A1", "MU\xD1OZ", 1.005, julianFromYmd(2000, 2, 29), true, "", false},
      {"B2", "P\xC9REZ", -2.675, 0, false, std::string(57, 'x'), true},
      {"C3", "", 12345678.9, julianFromYmd(1949, 12, 31), true, "l\xEDnea 1\r\nl\xEDnea 2", false},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(t->appendBlank().ok());
    ASSERT_TRUE(t->putString(0, r.code).ok());
    ASSERT_TRUE(t->putString(1, r.name).ok());
    ASSERT_TRUE(t->putNumber(2, r.amount).ok());
    ASSERT_TRUE(t->putDate(3, r.date).ok());
    ASSERT_TRUE(t->putLogical(4, r.ok).ok());
    ASSERT_TRUE(t->putMemo(5, r.notes).ok());
    ASSERT_TRUE(t->setDeleted(r.del).ok());
  }
  ASSERT_TRUE(t->close().ok());

  std::string dump = dbfreadDump(path);
  // What the reader must see: 1.005 stored as 1.01 and -2.675 as -2.68. An empty date (0) and an
  // empty memo both come out as None, and the deleted record B2 comes out among the "D" lines.
  EXPECT_EQ(
      "L|'A1'|'MU\\xd1OZ'|1.01|datetime.date(2000, 2, 29)|True|None\n"
      "L|'C3'|''|12345678.9|datetime.date(1949, 12, 31)|True|'l\\xednea 1\\r\\nl\\xednea 2'\n"
      "D|'B2'|'P\\xc9REZ'|-2.68|None|False|'" +
          std::string(57, 'x') + "'\n",
      dump);

  // And our own reader agrees.
  t = openOrDie(path);
  ASSERT_EQ(3u, t->recCount());
  ASSERT_TRUE(t->go(2).ok());
  EXPECT_TRUE(t->deleted());
  EXPECT_DOUBLE_EQ(-2.68, t->getNumber(2));
  std::string memo;
  ASSERT_TRUE(t->getMemo(5, &memo).ok());
  EXPECT_EQ(std::string(57, 'x'), memo);
}

// A changed memo goes to new blocks and only then does the record name them:
// the old text stays whole where it was until pack reclaims its blocks.
TEST(DbfTableWrite, MemoChangesGoToNewBlocksAndPackReclaimsTheOldOnes) {
  ScratchDir dir;
  std::string path = dir.file("M.DBF");
  ASSERT_TRUE(Table::create(path, sampleStructure()).ok());
  OpenOptions ex;
  ex.exclusive = true;
  auto t = openOrDie(path, ex);
  ASSERT_TRUE(t->appendBlank().ok());
  auto block = [&] { return std::stoi(std::string(t->raw(5))); };
  // With 64-byte blocks, the 8-byte block header plus 100 bytes of text take two blocks. Blocks
  // 0-7 hold the file header, so the first memo starts at block 8.
  ASSERT_TRUE(t->putMemo(5, std::string(100, 'a')).ok());  // 108 bytes: blocks 8 and 9
  EXPECT_EQ(8, block());
  ASSERT_TRUE(t->putMemo(5, std::string(120, 'b')).ok());  // would fit, still new blocks 10-11
  EXPECT_EQ(10, block());
  // 8 + 121 = 129 bytes needs a third 64-byte block.
  ASSERT_TRUE(t->putMemo(5, std::string(121, 'c')).ok());  // three blocks: 12-14
  EXPECT_EQ(12, block());
  ASSERT_TRUE(t->appendBlank().ok());
  ASSERT_TRUE(t->putMemo(5, "next").ok());
  EXPECT_EQ(15, block());
  // An empty memo uses no block: the pointer in the record goes back to blanks.
  ASSERT_TRUE(t->putMemo(5, "").ok());
  EXPECT_EQ("          ", std::string(t->raw(5)));
  ASSERT_TRUE(t->go(1).ok());
  std::string text;
  ASSERT_TRUE(t->getMemo(5, &text).ok());
  EXPECT_EQ(std::string(121, 'c'), text);
  ASSERT_TRUE(t->close().ok());
  std::string fpt = slurp(dir.file("M.FPT"));
  EXPECT_EQ(16u, host::loadBe32(fpt.data()));  // next free block
  // The block size is stored big-endian at bytes 6-7 of the memo header.
  EXPECT_EQ(64u, host::loadBe16(fpt.data() + 6));
  // The first text was never written over.
  EXPECT_EQ(100u, host::loadBe32(fpt.data() + 8 * 64 + 4));
  EXPECT_EQ(std::string(100, 'a'), fpt.substr(8 * 64 + 8, 100));

  t = openOrDie(path, ex);
  ASSERT_TRUE(t->pack().ok());
  ASSERT_TRUE(t->go(1).ok());
  ASSERT_TRUE(t->getMemo(5, &text).ok());
  EXPECT_EQ(std::string(121, 'c'), text);
  ASSERT_TRUE(t->close().ok());
  fpt = slurp(dir.file("M.FPT"));
  // Pack keeps the 8 header blocks plus the live text's 3 blocks, so the file is exactly 11 blocks
  // long.
  EXPECT_EQ(11u, host::loadBe32(fpt.data()));  // only the live text's three blocks
  EXPECT_EQ(11u * 64, fpt.size());
}

TEST(DbfTableWrite, PackAndZapNeedExclusiveUseAndKeepLiveRecordsWithTheirMemos) {
  ScratchDir dir;
  std::string path = dir.file("P.DBF");
  ASSERT_TRUE(Table::create(path, sampleStructure()).ok());
  {
    OpenOptions ex;
    ex.exclusive = true;
    auto t = openOrDie(path, ex);
    for (int i = 1; i <= 6; ++i) {
      ASSERT_TRUE(t->appendBlank().ok());
      ASSERT_TRUE(t->putString(0, "R" + std::to_string(i)).ok());
      ASSERT_TRUE(t->putMemo(5, "memo of " + std::to_string(i)).ok());
      if (i % 2 == 0) {
        ASSERT_TRUE(t->setDeleted(true).ok());
      }
    }
  }
  {
    auto t = openOrDie(path);
    // A shared open is refused both operations and left unchanged.
    EXPECT_EQ(Errc::notExclusive, t->pack().code);
    EXPECT_EQ(Errc::notExclusive, t->zap().code);
    EXPECT_EQ(6u, t->recCount());
  }
  OpenOptions ex;
  ex.exclusive = true;
  auto t = openOrDie(path, ex);
  ASSERT_TRUE(t->pack().ok());
  // Records 2, 4 and 6 were deleted. The survivors renumber to 1-3, so record n now holds R(2n -
  // 1) with its own memo.
  ASSERT_EQ(3u, t->recCount());
  for (uint32_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(t->go(n).ok());
    EXPECT_FALSE(t->deleted());
    EXPECT_EQ("R" + std::to_string(2 * n - 1), trim(t->getString(0)));
    std::string memo;
    ASSERT_TRUE(t->getMemo(5, &memo).ok());
    EXPECT_EQ("memo of " + std::to_string(2 * n - 1), memo);
  }
  // Packing with nothing to drop keeps every record, the last one included.
  ASSERT_TRUE(t->appendBlank().ok());
  ASSERT_TRUE(t->putString(0, "R7").ok());
  ASSERT_TRUE(t->pack().ok());
  ASSERT_TRUE(t->close().ok());
  std::string dump = dbfreadDump(path);
  // The independent reader confirms R2 is gone from the file itself, not just hidden.
  EXPECT_EQ(std::string::npos, dump.find("R2"));
  EXPECT_NE(std::string::npos, dump.find("'R7'"));
  t = openOrDie(path, ex);
  ASSERT_EQ(4u, t->recCount());
  ASSERT_TRUE(t->go(4).ok());
  EXPECT_EQ("R7", trim(t->getString(0)));
  ASSERT_TRUE(t->close().ok());

  t = openOrDie(path, ex);
  ASSERT_TRUE(t->zap().ok());
  EXPECT_EQ(0u, t->recCount());
  ASSERT_TRUE(t->close().ok());
  // A zapped table is its header (32 bytes plus one 32-byte descriptor per field for the six
  // fields) with its terminator byte, plus one more byte.
  EXPECT_EQ(size_t(32 + 6 * 32 + 1 + 1), slurp(path).size());
  // The memo file shrinks back to its bare 512-byte header.
  EXPECT_EQ(512u, slurp(dir.file("P.FPT")).size());
}

// An exclusive open keeps the records it read out of order; every read must
// still see the last write, whether the record was changed in place, is an
// append not yet written, reached the file on commit, or moved in a pack.
TEST(DbfTableWrite, ExclusiveReadsOutOfOrderSeeEveryWrite) {
  ScratchDir dir;
  std::string path = dir.file("R.DBF");
  // Records wide enough that the table outgrows one read-ahead window.
  ASSERT_TRUE(Table::create(path, {{"CODE", 'C', 10, 0}, {"PAD", 'C', 200, 0}}).ok());
  OpenOptions ex;
  ex.exclusive = true;
  auto t = openOrDie(path, ex);
  std::vector<std::string> model;  // CODE of record n at n - 1
  auto append = [&](int count) {
    for (int i = 0; i < count; ++i) {
      model.push_back("A" + std::to_string(model.size() + 1));
      ASSERT_TRUE(t->appendBlank().ok());
      ASSERT_TRUE(t->putString(0, model.back()).ok());
    }
  };
  // Visits every record in a scattered order, several times per block.
  auto checkAll = [&](const char* when) {
    const uint32_t count = uint32_t(model.size());
    ASSERT_EQ(count, t->recCount()) << when;
    for (uint32_t k = 0; k < count; ++k) {
      // 7919 is prime and larger than every count used here, so k * 7919 mod count visits each
      // record exactly once, in a scattered order.
      uint32_t n = 1 + uint32_t((uint64_t(k) * 7919) % count);
      ASSERT_TRUE(t->go(n).ok());
      ASSERT_EQ(model[n - 1], trim(t->getString(0))) << when << ", record " << n;
    }
  };
  auto rewrite = [&](uint32_t step, const char* prefix) {
    // Rewrites start at record 3 and then take every step-th record. Step 37 and then step 11 hit
    // different records, both in blocks already read and in blocks just appended.
    for (uint32_t n = 3; n <= model.size(); n += step) {
      ASSERT_TRUE(t->go(n).ok());
      model[n - 1] = prefix + std::to_string(n);
      ASSERT_TRUE(t->putString(0, model[n - 1]).ok());
    }
  };

  append(2000);
  checkAll("appended, some not yet written");
  ASSERT_TRUE(t->commit().ok());
  checkAll("committed");
  rewrite(37, "W");
  checkAll("rewritten in place");
  append(300);  // the last block read was short: these extend it
  checkAll("appended after reads");
  ASSERT_TRUE(t->commit().ok());
  rewrite(11, "X");
  checkAll("appended records rewritten");
  // Deletes records 1, 4, 7 and so on, which are the model indexes i with i % 3 == 0 that the
  // filter below drops.
  for (uint32_t n = 1; n <= model.size(); n += 3) {
    ASSERT_TRUE(t->go(n).ok());
    ASSERT_TRUE(t->setDeleted(true).ok());
  }
  ASSERT_TRUE(t->pack().ok());
  std::vector<std::string> kept;
  for (size_t i = 0; i < model.size(); ++i)
    if (i % 3 != 0) kept.push_back(model[i]);
  model = kept;
  checkAll("packed");
  ASSERT_TRUE(t->close().ok());
  t = openOrDie(path);
  checkAll("reopened shared");
}

TEST(DbfTableWrite, AppendFromMatchesFieldsByNameAndSkipsDeletedRecords) {
  ScratchDir dir;
  std::string src = dir.file("SRC.DBF"), dst = dir.file("DST.DBF");
  ASSERT_TRUE(Table::create(src, sampleStructure()).ok());
  // Different order, a field missing, one extra, a wider number.
  ASSERT_TRUE(Table::create(dst, {{"NOTES", 'M', 10, 0},
                                  {"EXTRA", 'C', 5, 0},
                                  {"AMOUNT", 'N', 14, 3},
                                  {"code", 'C', 4, 0},
                                  {"WHEN", 'D', 8, 0}})
                  .ok());
  {
    OpenOptions ex;
    ex.exclusive = true;
    auto t = openOrDie(src, ex);
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(t->appendBlank().ok());
      ASSERT_TRUE(t->putString(0, "CODE" + std::to_string(i)).ok());
      ASSERT_TRUE(t->putNumber(2, i * 1.25).ok());
      ASSERT_TRUE(t->putDate(3, julianFromYmd(2020, 1, i)).ok());
      ASSERT_TRUE(t->putMemo(5, "text " + std::to_string(i)).ok());
      if (i == 2) {
        ASSERT_TRUE(t->setDeleted(true).ok());
      }
    }
  }
  auto t = openOrDie(dst);
  ASSERT_TRUE(t->appendFrom(src).ok());
  ASSERT_EQ(2u, t->recCount());
  // appendFrom leaves no record locks behind on the shared open.
  EXPECT_TRUE(t->lockedRecords().empty());
  const char* codes[] = {"CODE", "CODE"};
  // Source record 2 was deleted and skipped, so the two destination records come from source
  // records 1 and 3.
  int which[] = {1, 3};
  for (uint32_t n = 1; n <= 2; ++n) {
    ASSERT_TRUE(t->go(n).ok());
    std::string memo;
    ASSERT_TRUE(t->getMemo(0, &memo).ok());
    EXPECT_EQ("text " + std::to_string(which[n - 1]), memo);
    // A field the source lacks stays blank.
    EXPECT_EQ("     ", t->getString(1));
    // AMOUNT is re-formatted to the destination's own width and decimals, not copied byte for
    // byte.
    EXPECT_EQ(formatNumber(which[n - 1] * 1.25, 14, 3), std::string(t->raw(2)));
    // Matched by name regardless of case, "CODE1" and "CODE3" are cut to the 4-character field.
    EXPECT_EQ(codes[n - 1], t->getString(3));
    EXPECT_EQ(julianFromYmd(2020, 1, which[n - 1]), t->getDate(4));
  }
}

TEST(DbfTableWrite, CreateRejectsBadStructures) {
  ScratchDir dir;
  // Refused in turn: no fields, an empty name, a 12-character name, an unknown type, a zero
  // length, 4 decimals in a 5-wide number, and two names differing only in case.
  std::vector<Structure> bad = {
      {},
      {{"", 'C', 5, 0}},
      {{"TOOLONGNAME1", 'C', 5, 0}},
      {{"A", 'X', 5, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'N', 5, 4}},
      {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    Status s = Table::create(dir.file("B" + std::to_string(i) + ".DBF"), bad[i]);
    EXPECT_EQ(Errc::badArgument, s.code) << i;
    // A refused structure must leave no table file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("B" + std::to_string(i) + ".DBF"))) << i;
  }
  ASSERT_TRUE(Table::create(dir.file("OK.DBF"), {{"A", 'C', 5, 0}}).ok());
  // Creating over an existing table is refused with a distinct code.
  EXPECT_EQ(Errc::createFailed, Table::create(dir.file("OK.DBF"), {{"A", 'C', 5, 0}}).code);
}

// --- damaged files ----------------------------------------------------------

namespace {

struct Damage {
  // The failure is expected to name blamed instead of victim when blamed is set.
  const char* name;
  const char* victim;  // damaged file: "dbf" or "fpt"
  std::function<void(std::string&)> apply;
  // When false, the open must succeed, and only reading record 4's NOTAS memo reports the damage.
  bool failsOnOpen;              // else on reading memo of record 4 (the 57-byte memo)
  const char* blamed = nullptr;  // file named in the error when not the victim
};

}  // namespace

TEST(DbfCorruption, DamagedFilesGiveCode32NamingTheFile) {
  std::string dbfBytes = slurp(fixture("DECL.DBF"));
  std::string fptBytes = slurp(fixture("DECL.FPT"));
  uint32_t block4 = 0;
  {
    OpenOptions ro;
    ro.readOnly = true;
    auto t = openOrDie(fixture("DECL.DBF"), ro);
    ASSERT_TRUE(t->go(4).ok());
    // The block where record 4's memo starts, from the pointer text stored in the record.
    block4 = uint32_t(std::stoul(std::string(t->raw(t->fieldIndex("NOTAS")))));
  }
  uint32_t memoFieldPos = 0;
  {
    // Offset of NOTAS in record 4.
    OpenOptions ro;
    ro.readOnly = true;
    auto t = openOrDie(fixture("DECL.DBF"), ro);
    // 322 is DECL's header length, the same value DbfHeaderInfo checks. Three whole records come
    // before record 4.
    memoFieldPos = 322 + 3 * t->recordLength() + t->field(t->fieldIndex("NOTAS")).offset;
  }
  std::vector<Damage> cases = {
      {"truncated header", "dbf", [](std::string& b) { b.resize(20); }, true},
      {"truncated field list", "dbf", [](std::string& b) { b.resize(100); }, true},
      {"header length too small", "dbf", [](std::string& b) { host::storeLe16(&b[8], 40); }, true},
      {"header length past the end", "dbf", [](std::string& b) { host::storeLe16(&b[8], 0xFFF0); }, true},
      {"record count past the end", "dbf", [](std::string& b) { host::storeLe32(&b[4], 302); }, true},
      {"zero record length", "dbf", [](std::string& b) { host::storeLe16(&b[10], 0); }, true},
      {"field wider than record", "dbf", [](std::string& b) { b[32 + 16] = char(0xFF); }, true},
      {"unknown field type", "dbf", [](std::string& b) { b[32 + 11] = 'Q'; }, true},
      {"not a table", "dbf", [](std::string& b) { b[0] = 'P'; }, true},
      {"memo pointer past the end", "dbf", [&](std::string& b) { std::memcpy(&b[memoFieldPos], "    999999", 10); },
       false, "fpt"},
      {"memo pointer not a number", "dbf", [&](std::string& b) { std::memcpy(&b[memoFieldPos], "     12x45", 10); },
       false},
      {"memo pointer into the header", "dbf", [&](std::string& b) { std::memcpy(&b[memoFieldPos], "         3", 10); },
       false, "fpt"},
      {"bad block length", "fpt", [&](std::string& b) { host::storeBe32(&b[block4 * 64 + 4], 0x7FFFFFF0); }, false},
      {"memo header truncated", "fpt", [](std::string& b) { b.resize(4); }, true},
  };
  for (const Damage& d : cases) {
    ScratchDir dir;
    std::string dbf = dbfBytes, fpt = fptBytes;
    // Only the copy of the victim file is damaged; the other file is written back as it was.
    d.apply(std::string(d.victim) == "dbf" ? dbf : fpt);
    spit(dir.file("DECL.DBF"), dbf);
    spit(dir.file("DECL.FPT"), fpt);
    // A memo pointer out of range is changed in the table, yet it is reported against the memo
    // file it points into.
    std::string blamed = d.blamed ? d.blamed : d.victim;
    std::string victim = dir.file(blamed == "dbf" ? "DECL.DBF" : "DECL.FPT");
    std::unique_ptr<Table> t;
    Status s = Table::open(dir.file("DECL.DBF"), {}, &t);
    // For memo-stage damage, s is replaced by the failed read's status, so the checks below apply
    // to whichever stage failed.
    if (!d.failsOnOpen) {
      ASSERT_TRUE(s.ok()) << d.name << ": " << s.message();
      ASSERT_TRUE(t->go(4).ok());
      std::string memo;
      s = t->getMemo(t->fieldIndex("NOTAS"), &memo);
      // The damage stays local: the other records and memos still read.
      ASSERT_TRUE(t->go(5).ok());
      std::string other;
      EXPECT_TRUE(t->getMemo(t->fieldIndex("NOTAS"), &other).ok()) << d.name;
    }
    EXPECT_EQ(Errc::corrupt, s.code) << d.name << ": " << s.message();
    ErrorInfo e = errorInfo(s);
    EXPECT_EQ(32, e.genCode) << d.name;
    EXPECT_EQ(victim, e.file) << d.name;
  }
}

// --- failing OS calls -------------------------------------------------------

using dbftest::FailingEnv;

TEST(DbfFailingWrites, AFailedWriteIsReportedAndEarlierRecordsSurvive) {
  // Each failAt gives FailingEnv a different point at which to fail, spread over appends, memo
  // writes and commits.
  for (int failAt = 1; failAt <= 8; ++failAt) {
    ScratchDir dir;
    std::string path = dir.file("W.DBF");
    ASSERT_TRUE(Table::create(path, sampleStructure()).ok());
    FailingEnv env(failAt);
    // Every file operation of the table goes through env until it is reset below.
    detail::setEnv(&env);
    Status failed;
    uint32_t committed = 0;
    {
      std::unique_ptr<Table> t;
      ASSERT_TRUE(Table::open(path, {}, &t).ok());
      // Stops at the first failure. Each later step runs only while the step before it succeeded.
      for (int i = 0; i < 4 && failed.ok(); ++i) {
        failed = t->appendBlank();
        if (failed) failed = t->putString(0, "K" + std::to_string(i));
        if (failed) failed = t->putMemo(5, "memo");
        if (failed) failed = t->commit();
        // committed advances only after a commit succeeded. Those records must survive the
        // failure.
        if (failed) committed = t->recCount();
      }
      (void)t->close();  // the injected failure may fail the close too; the reopen below judges
    }
    detail::setEnv(nullptr);
    // Each failAt tried must fail some write within the four rounds.
    EXPECT_EQ(Errc::io, failed.code) << failAt;
    EXPECT_EQ(28, failed.osError);
    EXPECT_EQ("write", failed.operation());
    EXPECT_EQ(24, errorInfo(failed).genCode);
    auto t = openOrDie(path);
    ASSERT_TRUE(t);
    // At least the committed records are there. Records written past the last commit may also have
    // reached the file.
    ASSERT_GE(t->recCount(), committed) << failAt;
    for (uint32_t n = 1; n <= committed; ++n) {
      ASSERT_TRUE(t->go(n).ok());
      EXPECT_EQ("K" + std::to_string(n - 1), trim(t->getString(0)));
      std::string memo;
      ASSERT_TRUE(t->getMemo(5, &memo).ok());
      EXPECT_EQ("memo", memo);
    }
  }
}

// Moving the one record lock to another record first writes the record let
// go of; when that write fails, the record keeps its lock and its change and
// the new lock is not taken.
TEST(DbfFailingWrites, ALockMovedOnKeepsTheRecordWhoseWriteFailed) {
  ScratchDir dir;
  std::string path = dir.file("L.DBF");
  ASSERT_TRUE(Table::create(path, sampleStructure()).ok());
  {
    OpenOptions ex;
    ex.exclusive = true;
    auto t = openOrDie(path, ex);
    ASSERT_TRUE(t->appendBlank().ok());
    ASSERT_TRUE(t->appendBlank().ok());
    ASSERT_TRUE(t->close().ok());
  }
  // Installed only after setup, so that creating and filling the table still write normally.
  FailingEnv env(1);
  detail::setEnv(&env);
  {
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, {}, &t).ok());
    ASSERT_TRUE(t->go(1).ok());
    ASSERT_TRUE(t->lockRecord(1).ok());
    ASSERT_TRUE(t->putString(0, "CHANGED").ok());
    // Asking for record 2 first writes the changed record 1, and with this env that write fails.
    const Status moved = t->lockRecord(2);
    EXPECT_EQ(Errc::io, moved.code) << moved.message();
    EXPECT_TRUE(t->isLocked(1)) << "the record whose write failed stays locked";
    EXPECT_FALSE(t->isLocked(2));
    EXPECT_EQ(1u, t->recno());
    EXPECT_EQ("CHANGED", trim(t->getString(0))) << "its change is still there to write";
    (void)t->close();  // every write fails from here on
  }
  detail::setEnv(nullptr);
}

TEST(DbfTableWrite, CompanionFilesAreFoundWithoutRegardToCase) {
  ScratchDir dir;
  std::string path = dir.file("Mixed.dbf");
  ASSERT_TRUE(Table::create(path, sampleStructure()).ok());
  // The memo file takes the case of the table's extension.
  EXPECT_TRUE(std::filesystem::exists(dir.file("Mixed.fpt")));
  {
    OpenOptions ex;
    ex.exclusive = true;
    auto t = openOrDie(path, ex);
    ASSERT_TRUE(t->appendBlank().ok());
    ASSERT_TRUE(t->putMemo(5, "found").ok());
  }
  std::filesystem::rename(dir.file("Mixed.fpt"), dir.file("MIXED.FPT"));
  // memoPathFor finds the memo file as it now exists on disk. indexPathFor, with no index file
  // present, builds its name from the table's own case.
  EXPECT_EQ(dir.file("MIXED.FPT"), memoPathFor(path));
  EXPECT_EQ(dir.file("Mixed.cdx"), indexPathFor(path));
  auto t = openOrDie(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->go(1).ok());
  std::string memo;
  ASSERT_TRUE(t->getMemo(5, &memo).ok());
  EXPECT_EQ("found", memo);
  // Without its memo file the table does not open, and says which file.
  t.reset();
  std::filesystem::remove(dir.file("MIXED.FPT"));
  Status s = Table::open(path, {}, &t);
  EXPECT_EQ(21, errorInfo(s).genCode);
  // The missing memo file is reported under the name built from the table's case.
  EXPECT_EQ(dir.file("Mixed.fpt"), s.file());
}

// Every single-byte flip of the header areas either reads or is reported as
// corruption; nothing else (the sanitizers watch the buffers).
TEST(DbfCorruption, EveryHeaderByteFlippedReadsOrReportsCorruption) {
  std::string dbfBytes = slurp(fixture("DECL.DBF"));
  std::string fptBytes = slurp(fixture("DECL.FPT"));
  // The header length is stored little-endian at bytes 8-9. Every byte up to it is flipped in
  // turn.
  size_t headerLen = host::loadLe16(&dbfBytes[8]);
  ScratchDir dir;
  auto readAll = [&](const std::string& what) {
    std::unique_ptr<Table> t;
    OpenOptions ro;
    ro.readOnly = true;
    Status s = Table::open(dir.file("DECL.DBF"), ro, &t);
    if (s) {
      // Reading stops at the first error. A flipped count or length must never reach memory
      // outside the buffers.
      for (uint32_t r = 1; r <= t->recCount() && s; ++r) {
        s = t->go(r);
        for (int i = 0; i < t->fieldCount() && s; ++i) {
          std::string memo;
          (void)t->getNumber(i);
          (void)t->getDate(i);
          // getNumber and getDate run on every field whatever its type, with their results
          // ignored. Only getMemo's status is judged.
          s = t->getMemo(i, &memo);
        }
      }
    }
    EXPECT_TRUE(s.ok() || s.code == Errc::corrupt) << what << ": " << s.message();
  };
  for (size_t off = 0; off < headerLen; ++off) {
    std::string d = dbfBytes;
    d[off] = char(d[off] ^ 0xFF);
    spit(dir.file("DECL.DBF"), d);
    spit(dir.file("DECL.FPT"), fptBytes);
    readAll("dbf byte " + std::to_string(off));
  }
  // The memo header and the first memo blocks' headers.
  spit(dir.file("DECL.DBF"), dbfBytes);
  // The bytes flipped are the next-free block (bytes 0-3), the block size (bytes 6-7), and bytes
  // in the headers of the blocks at 8, 9 and 10.
  for (size_t off : {0, 1, 2, 3, 6, 7, 8 * 64, 8 * 64 + 4, 8 * 64 + 5, 9 * 64 + 4, 10 * 64 + 7}) {
    std::string f = fptBytes;
    f[off] = char(f[off] ^ 0xFF);
    spit(dir.file("DECL.FPT"), f);
    readAll("fpt byte " + std::to_string(off));
  }
}

// The expected values are the fixtures' header bytes 1-3 (year - 1900,
// month, day) and 8-9 (little-endian length), read off the files by hand.
TEST(DbfHeaderInfo, LengthAndUpdateDateAsStored) {
  struct Case {
    const char* file;
    uint32_t headerLength;
    int year, month, day;
  } const cases[] = {
      {"DECL.DBF", 322, 2026, 12, 14},
      {"DECL0.DBF", 322, 2026, 12, 14},
      {"BIG.DBF", 98, 2026, 12, 14},
  };
  OpenOptions ro;
  ro.readOnly = true;
  for (const Case& c : cases) {
    auto t = openOrDie(fixture(c.file), ro);
    ASSERT_TRUE(t) << c.file;
    EXPECT_EQ(c.headerLength, t->headerLength()) << c.file;
    // The stored year is an offset from 1900, and lastUpdate returns the full year.
    Table::UpdateDate d = t->lastUpdate();
    EXPECT_EQ(c.year, d.year) << c.file;
    EXPECT_EQ(c.month, d.month) << c.file;
    EXPECT_EQ(c.day, d.day) << c.file;
  }
}

// A shared open sees the date another user's commit stamps; the committing
// side sees its own stamp at once.
TEST(DbfHeaderInfo, UpdateDateFollowsCommitsOfEitherSide) {
  ScratchDir dir;
  std::string path = (dir.path() / "BIG.DBF").string();
  std::string bytes = slurp(fixture("BIG.DBF"));
  bytes[1] = char(99);  // 1999-02-03, a date no commit here can stamp
  bytes[2] = char(2);
  bytes[3] = char(3);
  spit(path, bytes);
  auto a = openOrDie(path);
  auto b = openOrDie(path);
  ASSERT_TRUE(a && b);
  Table::UpdateDate before = a->lastUpdate();
  EXPECT_EQ(1999, before.year);
  EXPECT_EQ(2, before.month);
  EXPECT_EQ(3, before.day);

  // The date is taken just before b's commit, which stamps it.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  ASSERT_TRUE(b->appendBlank().ok());
  ASSERT_TRUE(b->commit().ok());
  // a never committed anything, yet it must report b's stamp, not the date it read when it opened.
  for (Table* t : {b.get(), a.get()}) {
    Table::UpdateDate d = t->lastUpdate();
    EXPECT_EQ(tm.tm_year + 1900, d.year);
    EXPECT_EQ(tm.tm_mon + 1, d.month);
    EXPECT_EQ(tm.tm_mday, d.day);
  }
}
