// The older table layer on real tables: waiting and asking while another
// workstation holds a table or record, the small opener, type-matched record
// writes and fixed-width text import.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "base/util.h"
#include "dbf/workarea.h"
#include "host/codepage.h"
#include "util_test_support.h"

namespace base::test {
namespace {

using namespace std::chrono_literals;
using xb::Value;

const dbf::Structure kPeople = {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}};

class OlderTables : public UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    createTable("PEOPLE.DBF", kPeople);
  }
  // Milliseconds the fake clock moved since start_.
  long long elapsedMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(services.now() - start_).count();
  }
  void markStart() { start_ = services.now(); }
  std::string currentAlias() { return call("ALIAS").asText(); }
  dbf::WorkArea* area() { return areas->area(0); }

  std::chrono::system_clock::time_point start_;
};

// NETUSE waits the wait time polling every half second, then asks; the
// answer decides. Another workstation holds the table exclusively until
// `releaseAt` questions have been asked.
TEST_F(OlderTables, NetUseWaitsThenAsksWhileTheTableIsHeldElsewhere) {
  struct Case {
    const char* name;
    bool noCancel;
    std::vector<int> answers;  // button per question; 0 is Esc
    int releaseAt;             // the other workstation lets go before this question's answer (0: never)
    bool opened;
  } cases[] = {
      {"cancel", false, {2}, 0, false},
      {"Esc cancels", false, {0}, 0, false},
      {"retry then opens", false, {1}, 1, true},
      {"retry twice", false, {1, 1}, 2, true},
      {"no cancel: Esc retries", true, {0, 0}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto other = openElsewhere(hostPath("PEOPLE.DBF"), true);
    std::vector<long long> askedAt;
    markStart();
    AnswerWith answer([&](const kit::ModalRequest& r) {
      askedAt.push_back(elapsedMs());
      std::size_t n = askedAt.size();
      if (int(n) == c.releaseAt) other.reset();
      EXPECT_EQ(r.kind, kit::ModalKind::Alert);
      return n <= c.answers.size() ? kit::ModalAnswer::pressButton(c.answers[n - 1]) : kit::ModalAnswer::pressButton(2);
    });
    NetUseOptions o;
    o.noCancel = c.noCancel;
    EXPECT_EQ(netUse(*rt, "PEOPLE.DBF", "Gente", o), c.opened);
    ASSERT_EQ(answer.seen.size(), c.answers.size());
    // Asked only once each 3-second wait was over.
    for (std::size_t i = 0; i < askedAt.size(); ++i) EXPECT_EQ(askedAt[i], 3000 * (long long)(i + 1));
    const kit::ModalRequest& q = answer.seen[0];
    EXPECT_TRUE(q.text.startsWith("No puede Obtener un Archivo Abierto en este Momento.")) << q.text.toStdString();
    EXPECT_TRUE(q.text.contains("PEOPLE.DBF"));
    EXPECT_EQ(q.options, c.noCancel ? QStringList{" Reintentar "} : (QStringList{" Reintentar ", " Cancelar "}));
    EXPECT_EQ(areas->areaOfAlias("GENTE") > 0, c.opened);
    call("DBCLOSEALL");
    errors.clear();
  }
}

TEST_F(OlderTables, NetUseOpensAtOnceWhenFree) {
  call("DBUSEAREA", {Value::logical(true), Value(), Value::text("PEOPLE.DBF"), Value::text("First")});
  markStart();
  EXPECT_EQ(eval("NETUSE('PEOPLE', 'Gente', .T., .T.)").asLogical(), true);
  EXPECT_EQ(currentAlias(), "GENTE");
  EXPECT_EQ(call("SELECT").asNumber(), 2);  // a new area beside the first
  EXPECT_TRUE(area()->table().shared());
  EXPECT_EQ(elapsedMs(), 0);  // no waiting
}

TEST_F(OlderTables, NetUseOfAMissingTableGoesToTheHandlerWithoutAsking) {
  markStart();
  // The handler cannot let a missing file pass: the call ends with Break.
  EXPECT_THROW(eval("NETUSE('NOSUCH.DBF', 'X')"), xb::BreakException);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "21 DBUSEAREA");
  EXPECT_EQ(elapsedMs(), 0);
}

TEST_F(OlderTables, AKeyPressShortensEachHalfSecondWait) {
  auto other = openElsewhere(hostPath("PEOPLE.DBF"), true);
  setKeyCheck([] { return true; });
  long long askedAt = -1;
  markStart();
  AnswerWith answer([&](const kit::ModalRequest&) {
    askedAt = elapsedMs();
    return kit::ModalAnswer::pressButton(2);
  });
  EXPECT_FALSE(netUse(*rt, "PEOPLE.DBF", "Gente"));
  // Each wait ended after its first 50 ms step, so the table was tried more
  // often before the 3 seconds were over.
  EXPECT_EQ(askedAt, 3000);
  long long sleeps = std::count(services.calls().begin(), services.calls().end(), "sleep 50");
  EXPECT_EQ(sleeps, 60);
}

TEST_F(OlderTables, AKeyPressReachingTheApplicationEndsTheWait) {
  setKeyCheck(programKeyCheck);
  QWidget target;
  int attempts = 0;
  markStart();
  bool ok = accionRed(
      *rt,
      [&] {
        // The user presses a key while the first attempt fails.
        if (++attempts == 1)
          QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
        return attempts == 2;
      },
      "Intento");
  EXPECT_TRUE(ok);
  EXPECT_EQ(elapsedMs(), 50);  // one step of the half-second wait
}

TEST_F(OlderTables, WaitRedZeroAsksAfterOneAttempt) {
  auto other = openElsewhere(hostPath("PEOPLE.DBF"), true);
  setWaitRed(*rt, 0);
  AnswerWith answer([](const kit::ModalRequest&) { return kit::ModalAnswer::pressButton(2); });
  EXPECT_FALSE(netUse(*rt, "PEOPLE.DBF", "Gente"));
  EXPECT_EQ(answer.seen.size(), 1u);
  EXPECT_TRUE(services.calls().empty());
}

TEST_F(OlderTables, AccionRedRunsABlockAndNamesTheLastFile) {
  EXPECT_TRUE(netUse(*rt, "PEOPLE.DBF", "Gente"));
  rt->declarePublic("nTry", Value::integer(0));
  AnswerWith answer([](const kit::ModalRequest&) { return kit::ModalAnswer::pressButton(1); });
  // Succeeds on the 9th attempt: 7 in the first wait (0 s .. 3 s), then
  // after one question 2 more.
  Value r = eval("ACCIONRED({|| (nTry := nTry + 1) >= 9}, 'Intento')");
  EXPECT_TRUE(r.asLogical());
  EXPECT_EQ(rt->variable("nTry").asNumber(), 9);
  ASSERT_EQ(answer.seen.size(), 1u);
  EXPECT_EQ(answer.seen[0].text.toStdString(), "No puede Obtener un Intento en este Momento.\nPEOPLE.DBF");
}

TEST_F(OlderTables, LocksAskWhileAnotherWorkstationHoldsTheRecord) {
  EXPECT_TRUE(netUse(*rt, "PEOPLE.DBF", "Gente"));
  call("DBAPPEND");
  call("DBUNLOCK");
  call("DBGOTOP");
  struct Case {
    const char* fn;
    const char* what;
  } cases[] = {{"LOCKR", "Bloqueo de Registro"}, {"LOCKF", "Bloqueo de Archivo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    auto other = openElsewhere(hostPath("PEOPLE.DBF"), false);
    ASSERT_TRUE(other->lockRecord(1).ok());
    int asked = 0;
    AnswerWith answer([&](const kit::ModalRequest& r) {
      EXPECT_TRUE(r.text.contains(c.what)) << r.text.toStdString();
      if (++asked == 2) {
        EXPECT_TRUE(other->unlockAll().ok());
      }
      return kit::ModalAnswer::pressButton(1);
    });
    EXPECT_TRUE(call(c.fn).asLogical());
    EXPECT_EQ(asked, 2);
    call("DBUNLOCK");
    // Cancelled while still held: false.
    ASSERT_TRUE(other->lockRecord(1).ok());
    AnswerWith cancel([](const kit::ModalRequest&) { return kit::ModalAnswer::pressButton(2); });
    EXPECT_FALSE(call(c.fn).asLogical());
    other.reset();
  }
}

TEST_F(OlderTables, AppendLockAppendsALockedRecord) {
  EXPECT_TRUE(netUse(*rt, "PEOPLE.DBF", "Gente"));
  EXPECT_TRUE(call("APPENDLOCK").asLogical());
  EXPECT_EQ(call("RECCOUNT").asNumber(), 1);
  EXPECT_TRUE(area()->table().isLocked(1));
}

// --- AREG ------------------------------------------------------------------------

const dbf::Structure kDirectory = {{"NAME", 'C', 12, 0},  {"NOTE", 'M', 10, 0}, {"BEGIN", 'N', 8, 0},
                                   {"LENGTH", 'N', 8, 0}, {"DONE", 'L', 1, 0},  {"WHEN", 'D', 8, 0}};

TEST_F(OlderTables, ARegFillsFieldsByTypeInOrder) {
  createTable("DIR.DBF", kDirectory);
  createTable("SRC.DBF", {{"LENGTH", 'N', 8, 0}, {"EXTRA", 'N', 8, 0}, {"NAME", 'C', 12, 0}});
  ASSERT_TRUE(netUse(*rt, "SRC.DBF", "Src"));
  call("DBAPPEND");
  eval("(Src->LENGTH := 30, Src->EXTRA := 70, Src->NAME := 'from alias')");
  ASSERT_TRUE(netUse(*rt, "DIR.DBF", "Dir"));
  rt->declarePublic("vBEGIN", Value::integer(5));
  rt->declarePublic("vNAME", Value::text("by prefix"));

  struct Case {
    const char* name;
    const char* expr;
    const char* fields;  // NAME|BEGIN|LENGTH|DONE after the call
  } cases[] = {
      {"text and two numbers", "AREG({'vkImRtJr', 100, 250})", "vkImRtJr    |100|250|.F."},
      {"memo never takes the text", "AREG({'a', 'b', 1})", "a           |1|0|.F."},
      {"value without a field of its type is dropped", "AREG({.T., {1}, Date(), 9, 8, 7})", "            |9|8|.T."},
      {"prefix: existing variables in field order", "AREG('v')", "by prefix   |5|0|.F."},
      // That table's field list: each value goes to the field of its name.
      {"alias: that record's values by name", "AREG('Src')", "from alias  |0|30|.F."},
  };
  double records = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lockLog.clear();
    eval(c.expr);
    EXPECT_EQ(call("RECCOUNT").asNumber(), ++records);
    std::string got = eval("NAME").asText() + "|" + std::to_string(int(eval("BEGIN").asNumber())) + "|" +
                      std::to_string(int(eval("LENGTH").asNumber())) + "|" + (eval("DONE").asLogical() ? ".T." : ".F.");
    EXPECT_EQ(got, c.fields);
    EXPECT_EQ(eval("NOTE").asText(), "");
    EXPECT_EQ(lockLog, (std::vector<std::string>{"PROTEGER 0", "DESPROTEGER"}));
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(OlderTables, ARegWithNoAppendWritesTheCurrentRecord) {
  createTable("DIR.DBF", kDirectory);
  ASSERT_TRUE(netUse(*rt, "DIR.DBF", "Dir"));
  eval("AREG({'one', 1})");
  eval("AREG({'two', 2}, .T.)");
  EXPECT_EQ(call("RECCOUNT").asNumber(), 1);
  EXPECT_EQ(eval("NAME").asText(), "two         ");
  EXPECT_EQ(eval("BEGIN").asNumber(), 2);
  // Neither a list nor a text: nothing happens.
  eval("AREG(5)");
  EXPECT_EQ(call("RECCOUNT").asNumber(), 1);
}

// --- DBAPPSDF ----------------------------------------------------------------------

const dbf::Structure kSdf = {{"CODE", 'C', 5, 0}, {"AMOUNT", 'N', 8, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};

std::string sdfLine(int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "C%04d%8.2f2011%02d%02d%c", i, i * 1.25, 1 + i % 12, 1 + i % 28, i % 2 ? 'T' : 'F');
  return buf;
}

TEST_F(OlderTables, DbAppSdfReadsLinesAcrossBlocks) {
  createTable("SDF.DBF", kSdf);
  ASSERT_TRUE(netUse(*rt, "SDF.DBF", "Sdf"));
  // Lines longer than a record (22 bytes) with a tail to ignore, so lines
  // straddle the 63000-byte block boundaries with more than a record's
  // width of text on each side.
  const int kLines = 4500;
  {
    std::ofstream out(hostPath("IN.TXT"), std::ios::binary);
    for (int i = 1; i <= kLines; ++i) out << sdfLine(i) << "tail-of-line" << (i < kLines ? "\r\n" : "");
  }
  ASSERT_GT(kLines * 36, 2 * 63000);
  call("DBAPPSDF", {Value::text("IN.TXT")});
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(call("RECCOUNT").asNumber(), kLines);
  call("DBGOTOP");
  for (int i = 1; i <= kLines; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "C%04d", i);
    ASSERT_EQ(eval("CODE").asText(), code) << "record " << i;
    ASSERT_DOUBLE_EQ(eval("AMOUNT").asNumber(), i * 1.25) << "record " << i;
    ASSERT_EQ(eval("Month(DAY)").asNumber(), 1 + i % 12) << "record " << i;
    ASSERT_EQ(eval("OK").asLogical(), i % 2 == 1) << "record " << i;
    call("DBSKIP");
  }
}

TEST_F(OlderTables, DbAppSdfLeavesFieldsPastAShortLineBlank) {
  createTable("SDF.DBF", kSdf);
  ASSERT_TRUE(netUse(*rt, "SDF.DBF", "Sdf"));
  {
    std::ofstream out(hostPath("IN.TXT"), std::ios::binary);
    out << "AB\r\n\r\nXYZ12   12.50\r\n";
  }
  call("DBAPPSDF", {Value::text("IN.TXT")});
  ASSERT_EQ(call("RECCOUNT").asNumber(), 3);  // the empty line is a blank record
  call("DBGOTOP");
  EXPECT_EQ(eval("CODE").asText(), "AB   ");
  EXPECT_EQ(eval("AMOUNT").asNumber(), 0);
  call("DBGOTO", {Value::integer(3)});
  EXPECT_EQ(eval("CODE").asText(), "XYZ12");
  EXPECT_DOUBLE_EQ(eval("AMOUNT").asNumber(), 12.5);
  EXPECT_EQ(eval("DToS(DAY)").asText(), "        ");
  EXPECT_TRUE(errors.empty());
}

// --- DBUSE -------------------------------------------------------------------------

TEST_F(OlderTables, DbUseCreatesWhatIsMissingAndPacksOrEmpties) {
  rt->declarePublic(
      "aSt",
      Value::array({Value::array({Value::text("NAME"), Value::text("C"), Value::integer(8), Value::integer(0)})}));
  // Missing table: created from the structure, index created from the key.
  EXPECT_TRUE(eval("DBUSE('NEWT', 'Nt', 'NEWT', , 'NAME', aSt)").asLogical());
  EXPECT_TRUE(std::filesystem::exists(hostPath("NEWT.dbf")));
  EXPECT_TRUE(std::filesystem::exists(hostPath("NEWT.cdx")));
  EXPECT_EQ(eval("OrdKey(1)").asText(), "NAME");
  for (const char* n : {"b", "c", "a"}) {
    call("DBAPPEND");
    eval(std::string("NAME := '") + n + "'");
  }
  call("DBGOTO", {Value::integer(2)});
  call("RLOCK");
  call("DBDELETE");
  call("DBCLOSEALL");

  // nMode 0: the first (exclusive) pass packs; the index is opened again.
  EXPECT_TRUE(eval("DBUSE('NEWT', 'Nt', 'NEWT', , 'NAME', , 0)").asLogical());
  EXPECT_EQ(call("RECCOUNT").asNumber(), 2);
  EXPECT_TRUE(area()->table().shared());
  EXPECT_EQ(area()->orderCount(), 1);
  call("DBGOTOP");
  EXPECT_EQ(eval("NAME").asText(), "a       ");

  // nMode other than 0 empties it; nClose closes the area at the end.
  call("DBCLOSEALL");
  EXPECT_TRUE(eval("DBUSE('NEWT', 'Nt2', {'NEWT'}, , {'NAME'}, , 1, 1)").asLogical());
  EXPECT_EQ(areas->areaOfAlias("NT2"), 0);
  ASSERT_TRUE(netUse(*rt, "NEWT.DBF", "Check"));
  EXPECT_EQ(call("RECCOUNT").asNumber(), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(OlderTables, DbUseSimpleOpensTheListAsItIs) {
  call("INDEXAT", {Value::text("PEOPLE"), Value::text("BYAGE"), Value::text("AGE"), Value::text("AGE")});
  call("INDEXAT", {Value::text("PEOPLE"), Value::text("BYNAME"), Value::text("NAME"), Value::text("NAME")});
  EXPECT_TRUE(eval("DBUSE('PEOPLE', 'Pp', {'BYNAME', 'BYAGE'}, .T.)").asLogical());
  EXPECT_EQ(currentAlias(), "PP");
  EXPECT_TRUE(area()->table().shared());
  ASSERT_EQ(area()->orderCount(), 2);
  EXPECT_EQ(eval("IndexOrd()").asNumber(), 1);
  EXPECT_EQ(eval("OrdKey(1)").asText(), "NAME");
  // The simple form creates nothing: a missing index is the handler's.
  EXPECT_THROW(eval("DBUSE('PEOPLE', 'Pq', 'NOIDX', .T.)"), xb::BreakException);
  EXPECT_FALSE(std::filesystem::exists(hostPath("NOIDX.cdx")));
}

TEST_F(OlderTables, DbUseOfAMissingTableWithoutStructureIsAnError) {
  // The handler answers "default": DBUSE gives up.
  EXPECT_FALSE(eval("DBUSE('NOSUCH', 'Ns')").asLogical());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "21 DBUSE");
  EXPECT_EQ(areas->areaOfAlias("NS"), 0);
}

// --- index building apart ------------------------------------------------------------

TEST_F(OlderTables, IndexAtBuildsATagAndKeepsTheCurrentArea) {
  createTable("OTHER.DBF", kPeople);
  ASSERT_TRUE(netUse(*rt, "OTHER.DBF", "Mine"));
  const int mine = int(call("SELECT").asNumber());
  EXPECT_EQ(call("INDEXAT", {Value::text("PEOPLE"), Value::text("PEOPLE"), Value::text("NAME"), Value::text("BYNAME")})
                .asNumber(),
            0);
  EXPECT_EQ(call("INDEXAU", {Value::text("PEOPLE"), Value::text("AGES"), Value::text("Str(AGE)")}).asNumber(), 0);
  EXPECT_EQ(call("SELECT").asNumber(), mine);
  EXPECT_EQ(areas->areaOfAlias("EL_FILE"), 0);
  EXPECT_TRUE(errors.empty());

  ASSERT_TRUE(netUse(*rt, "PEOPLE.DBF", "P"));
  call("ORDLISTADD", {Value::text("PEOPLE")});
  call("ORDLISTADD", {Value::text("AGES")});
  EXPECT_EQ(eval("OrdName(1)").asText(), "BYNAME");
  EXPECT_EQ(eval("OrdKey(1)").asText(), "NAME");
  EXPECT_EQ(eval("OrdName(2)").asText(), "AGES");  // no name of its own: the bag's
  EXPECT_EQ(area()->orderFor(1), "!Deleted()");

  // A table held elsewhere: nothing is built and nothing is left open.
  call("DBCLOSEALL");
  auto other = openElsewhere(hostPath("OTHER.DBF"), true);
  AnswerWith cancel([](const kit::ModalRequest&) { return kit::ModalAnswer::pressButton(2); });
  EXPECT_EQ(call("INDEXAU", {Value::text("OTHER"), Value::text("OTHER"), Value::text("NAME")}).asNumber(), 0);
  EXPECT_FALSE(std::filesystem::exists(hostPath("OTHER.cdx")));
  EXPECT_EQ(areas->areaOfAlias("EL_FILE"), 0);
}

// --- areas -----------------------------------------------------------------------------

TEST_F(OlderTables, CheckAliasListsTheAreasInUse) {
  ASSERT_TRUE(netUse(*rt, "PEOPLE.DBF", "Gente"));
  call("DBSELECTAREA", {Value::integer(3)});
  ASSERT_TRUE(netUse(*rt, "PEOPLE.DBF", "Otra", {.newArea = false}));
  modal.on(kit::ModalKind::MsgInfo, "").press(1);
  eval("CHECKALIAS('Alias actual:  ' + Alias())");
  ASSERT_EQ(modal.seen().size(), 1u);
  EXPECT_EQ(modal.seen()[0].text.toStdString(),
            "Alias actual:  OTRA\r\nArea #:          1 - GENTE\r\nArea #:          3 - OTRA");
}

TEST_F(OlderTables, CheckUseAreaClosesAliasesByPrefix) {
  for (const char* alias : {"T0001", "OTHER", "T0002"}) ASSERT_TRUE(netUse(*rt, "PEOPLE.DBF", alias));
  eval("CHECKUSEAREA('t')");
  EXPECT_EQ(areas->areaOfAlias("T0001"), 0);
  EXPECT_EQ(areas->areaOfAlias("T0002"), 0);
  EXPECT_EQ(areas->areaOfAlias("OTHER"), 2);
}

TEST_F(OlderTables, VacioTellsAboutAnEmptyTable) {
  ASSERT_TRUE(netUse(*rt, "PEOPLE.DBF", "Gente"));
  modal.on(kit::ModalKind::MsgInfo, "<<< Archivo sin registros >>>").withTitle("Atención......").press(1);
  EXPECT_TRUE(call("VACIO").asLogical());
  modal.verify();
  call("DBAPPEND");
  EXPECT_FALSE(call("VACIO").asLogical());
  EXPECT_EQ(modal.seen().size(), 1u);
}

}  // namespace
}  // namespace base::test
