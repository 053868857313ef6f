// The table opener and closer, the open-table registry and the locks, with a
// second workstation played by a child process.
#include <gtest/gtest.h>

#include <chrono>

#include "base/opener.h"
#include "gui/text.h"
#include "host/codepage.h"
#include "opener_test_support.h"

namespace base::test {
namespace {

using xb::Value;

class OpenerTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    // The rows b, a, c are written in that order, so record 2 ("a") comes first under an index on
    // NAME but second in natural order. The table is closed again so each test opens it afresh.
    createTable("T.dbf", {{"NAME", 'C', 10, 0}});
    std::unique_ptr<dbf::Table> t;
    dbf::OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(dbf::Table::open(hostPath("T.dbf"), o, &t).ok());
    for (const char* name : {"b", "a", "c"}) {
      ASSERT_TRUE(t->appendBlank().ok());
      ASSERT_TRUE(t->putString(0, name).ok());
    }
    ASSERT_TRUE(t->close().ok());
  }
  // Non-text values show as their type letter in angle brackets, so a mismatch is readable instead
  // of failing inside asText.
  std::string text(const Value& v) { return v.isText() ? v.asText() : "<" + std::string(1, v.letter()) + ">"; }
  long long number(const std::string& expr) { return static_cast<long long>(eval(expr).asNumber()); }
  // Sums N from every "sleep N" call the services logged. rfind(prefix, 0) == 0 tests whether an
  // entry starts with the prefix.
  int sleptMs() {
    int total = 0;
    for (const std::string& c : services.calls())
      if (c.rfind("sleep ", 0) == 0) total += std::stoi(c.substr(6));
    return total;
  }
  int callsStarting(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : services.calls()) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(OpenerTest, IndexFilesAreRecordedInTheRegistryAndClearedOnClose) {
  // Six index files, each with one order N1 to N6 on NAME.
  for (int i = 1; i <= 6; ++i)
    call("INDEXA", {Value::text("T.dbf"), Value::text("I" + std::to_string(i) + ".cdx"), Value::text("NAME"),
                    Value::text("N" + std::to_string(i))});
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(openAreas(), 0);

  EXPECT_TRUE(eval("ABRIR(\"Tmp\", \"T.dbf\", \"S\", \"I1.cdx\", \"I2.cdx\", \"I3.cdx\", \"I4.cdx\", "
                   "\"I5.cdx\", \"I6.cdx\")")
                  .asLogical());
  // Area 1's registry entry lists the index files, joined by single spaces, in the order ABRIR
  // received them.
  EXPECT_EQ(text(registry("INDICES", 1)), "I1.cdx I2.cdx I3.cdx I4.cdx I5.cdx I6.cdx");
  EXPECT_EQ(number("IndexOrd()"), 1);
  EXPECT_EQ(text(eval("OrdName(1)")), "N1");
  EXPECT_EQ(text(eval("OrdName(6)")), "N6");
  EXPECT_EQ(text(eval("NAME")).substr(0, 1), "a");  // first in the controlling order

  // After CERRAR the entry is reset to one blank and no area stays open.
  EXPECT_EQ(number("CERRAR()"), 0);
  EXPECT_EQ(text(registry("INDICES", 1)), " ");
  EXPECT_EQ(openAreas(), 0);

  // Without index files: natural order, and the registry stays as it was.
  EXPECT_TRUE(eval("ABRIR(\"Tmp\", \"T.dbf\", \"S\")").asLogical());
  EXPECT_EQ(number("IndexOrd()"), 0);
  EXPECT_EQ(text(registry("INDICES", 1)), " ");
  EXPECT_TRUE(eval("USADA(\"tmp\")").asLogical());
  call("CERRAR", {Value::text("Tmp")});
  EXPECT_FALSE(eval("USADA(\"TMP\")").asLogical());
}

TEST_F(OpenerTest, AnAliasAlreadyOpenIsRestoredByCerrarAndThenClosable) {
  call("INDEXA", {Value::text("T.dbf"), Value::text("I1.cdx"), Value::text("NAME"), Value::text("N1")});
  for (const char* alias : {"A1", "A2", "A3", "A4"})
    ASSERT_TRUE(call("ABRIR", {Value::text(alias), Value::text("T.dbf"), Value::text("S")}).asLogical());
  // DEC lands in area 5 with one index, after A1 to A4.
  ASSERT_TRUE(eval("ABRIR(\"DEC\", \"T.dbf\", \"S\", \"I1.cdx\")").asLogical());
  ASSERT_EQ(number("Select()"), 5);
  // Closing A3 leaves area 3 free, so a second open of DEC would land there if ABRIR opened it
  // again.
  call("CERRAR", {Value::text("A3")});  // area 3 free, the alias stays in area 5
  eval("DbSelectArea(\"DEC\")");
  // DEC is left on record 3 ("c"), which is the position the later CERRAR must restore.
  eval("DbGoto(3)");
  eval("DbSelectArea(1)");

  modal.on(kit::ModalKind::Alert, "Alias   << DEC >>   ya está en uso").press(1);
  services.clearCalls();
  // For an alias already open, ABRIR does not open it again. It beeps twice, selects DEC's area,
  // saves the record in ULT_REC, the order list in ULT_IND and a flag in ABIERTA, then moves to
  // the top of DEC's order and returns .F.
  EXPECT_FALSE(eval("ABRIR(\"DEC\", \"T.dbf\", \"S\")").asLogical());
  modal.verify();
  EXPECT_EQ(callsStarting("wave") + callsStarting("tone 800"), 2);  // two beeps
  EXPECT_EQ(number("Select()"), 5);
  EXPECT_EQ(number("RecNo()"), 2);  // first record in the area's order ("a")
  EXPECT_EQ(text(eval("Alias(3)")), "");
  EXPECT_EQ(number("ULT_REC[5]"), 3);
  EXPECT_EQ(text(registry("ULT_IND", 5)), "I1.cdx");
  EXPECT_TRUE(registry("ABIERTA", 5).asLogical());

  // The caller changes the area, then closes: order list and record come back.
  eval("SET_INDEX(0)");
  eval("DbGoto(1)");
  // This CERRAR only restores the order list and record 3 and clears the flag. DEC stays open.
  call("CERRAR", {Value::text("DEC")});
  EXPECT_EQ(text(eval("Alias(5)")), "DEC");
  EXPECT_EQ(number("IndexOrd()"), 1);
  EXPECT_EQ(number("RecNo()"), 3);
  EXPECT_FALSE(registry("ABIERTA", 5).asLogical());

  // Once restored, the next CERRAR closes the table.
  call("CERRAR", {Value::text("DEC")});
  EXPECT_EQ(text(eval("Alias(5)")), "");
  EXPECT_EQ(text(registry("INDICES", 5)), " ");
}

TEST_F(OpenerTest, CerrarOfAnAliasThatIsNotOpenClosesNothing) {
  ASSERT_TRUE(call("ABRIR", {Value::text("A1"), Value::text("T.dbf"), Value::text("S")}).asLogical());
  call("CERRAR", {Value::text("NADA")});
  EXPECT_EQ(text(eval("Alias(1)")), "A1");
}

TEST_F(OpenerTest, ATableHeldByAnotherWorkstationIsRetriedThenAskedAbout) {
  OtherWorkstation other(hostPath("T.dbf"), OtherWorkstation::Hold::Exclusive);
  ASSERT_TRUE(other.holding());
  const QString question = kit::toQt(host::cp1252("FICHERO T NO ESTA DISPONIBLE. ¿ Desea reintentar ?"));

  // Giving up: two tries a second apart, the bell, the question; nothing open.
  {
    // Button 2 gives up after the first question.
    AnswerWith no([](const kit::ModalRequest&) { return kit::ModalAnswer::pressButton(2); });
    EXPECT_FALSE(eval("ABRIR(\"Tmp\", \"T.dbf\", \"S\")").asLogical());
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0].text, question);
  }
  // Two tries with one one-second wait between them.
  EXPECT_EQ(sleptMs(), 1000);
  EXPECT_EQ(callsStarting("tone 125"), 1);
  EXPECT_EQ(callsStarting("tone 300"), 1);
  EXPECT_EQ(openAreas(), 0);

  // Retrying: the other workstation lets go before the second answer.
  services.clearCalls();
  int asked = 0;
  AnswerWith yes([&](const kit::ModalRequest&) {
    if (++asked == 2) other.release();
    return kit::ModalAnswer::pressButton(1);
  });
  EXPECT_TRUE(eval("ABRIR(\"Tmp\", \"T.dbf\", \"S\")").asLogical());
  EXPECT_EQ(asked, 2);
  // Two rounds of two tries, each round with one 1000 ms wait.
  EXPECT_EQ(sleptMs(), 2000);  // one wait in each pair of tries
  EXPECT_EQ(callsStarting("tone 125"), 2);
  EXPECT_EQ(text(eval("Alias()")), "TMP");  // the engine keeps aliases in upper case
}

TEST_F(OpenerTest, RecLockNotifiesEachFailedTryAndGivesUpOrWaitsWithoutLimit) {
  OtherWorkstation other(hostPath("T.dbf"), OtherWorkstation::Hold::Record1);
  ASSERT_TRUE(other.holding());
  ASSERT_TRUE(call("ABRIR", {Value::text("Tmp"), Value::text("T.dbf"), Value::text("S")}).asLogical());
  eval("DbGoto(1)");

  AnswerWith answers([&](const kit::ModalRequest&) { return kit::ModalAnswer::pressButton(1); });
  // REC_LOCK(2) shows a notice for each failed try and then a final "not available" box, so two
  // tries make three requests.
  EXPECT_FALSE(eval("REC_LOCK(2)").asLogical());
  ASSERT_EQ(answers.seen.size(), 3u);
  EXPECT_EQ(answers.seen[0].text, "Registro bloqueado en TMP. Por favor espere ...");
  EXPECT_EQ(answers.seen[1].text, "Registro bloqueado en TMP. Por favor espere ...");
  EXPECT_EQ(answers.seen[2].text, kit::toQt(host::cp1252("Registro no está disponible.")));

  answers.seen.clear();
  int notices = 0;
  AnswerWith release([&](const kit::ModalRequest&) {
    // Releasing at the twelfth notice shows that REC_LOCK(0) keeps trying with no limit.
    if (++notices == 12) other.release();  // past the default of ten tries
    return kit::ModalAnswer::pressButton(1);
  });
  EXPECT_TRUE(eval("REC_LOCK(0)").asLogical());
  EXPECT_EQ(notices, 12);
}

TEST_F(OpenerTest, ProtegerWaitsOnTheLockOrTriesOnce) {
  // With no table open, PROTEGER succeeds at once.
  EXPECT_TRUE(eval("PROTEGER(0)").asLogical());  // no table: nothing to lock
  OtherWorkstation other(hostPath("T.dbf"), OtherWorkstation::Hold::Record1);
  ASSERT_TRUE(other.holding());
  ASSERT_TRUE(call("ABRIR", {Value::text("Tmp"), Value::text("T.dbf"), Value::text("S")}).asLogical());
  eval("DbGoto(1)");

  EXPECT_FALSE(eval("PROTEGER(2)").asLogical());  // the file lock meets the record lock

  int boxes = 0;
  AnswerWith answers([&](const kit::ModalRequest&) {
    if (++boxes == 2) other.release();
    return kit::ModalAnswer::pressButton(1);
  });
  // PROTEGER(0) waits, showing a MsgStop box each round. The holder lets go at the second box, and
  // the file lock is then taken.
  EXPECT_TRUE(eval("PROTEGER(0)").asLogical());
  ASSERT_EQ(answers.seen.size(), 2u);
  EXPECT_EQ(answers.seen[0].kind, kit::ModalKind::MsgStop);
  EXPECT_TRUE(answers.seen[0].text.startsWith("El registro solicitado se encuentra en uso en otra terminal."));
  EXPECT_TRUE(answers.seen[0].text.contains("un estado de espera inoficioso."));
  // RLock succeeds while PROTEGER's lock is held; DESPROTEGER then releases the lock, and
  // PROTEGER(2) can take it again.
  EXPECT_TRUE(eval("RLock()").asLogical());
  eval("DESPROTEGER()");
  EXPECT_TRUE(eval("PROTEGER(2)").asLogical());
}

TEST_F(OpenerTest, NetErrorReportsTheFlagOnce) {
  eval("NETER := .T.");
  // NETERROR returns the NETER flag and clears it, so the second call is .F.
  EXPECT_TRUE(eval("NETERROR()").asLogical());
  EXPECT_FALSE(eval("NETERROR()").asLogical());
}

TEST(OpenerNames, NameQuitarCamQuitarExt) {
  struct Case {
    const char* path;
    const char* name;
    const char* noPath;
  } cases[] = {
      {"DATA\\DatDecla.dbf", "DatDecla", "DatDecla.dbf"},
      {"C:\\A\\B\\vk.tar.gz", "vk      ", "vk.tar.gz"},
      {"Sin", "Sin     ", "Sin"},
      {"DATA\\", "        ", ""},
  };
  // nameOf drops the path and everything from the first dot, then pads to 8 characters. For
  // example, "vk.tar.gz" gives "vk" plus six blanks, and "DATA\\" gives eight blanks. quitarCam
  // drops only the path.
  for (const Case& c : cases) {
    EXPECT_EQ(nameOf(c.path), c.name) << c.path;
    EXPECT_EQ(quitarCam(c.path), c.noPath) << c.path;
  }
  EXPECT_EQ(quitarExt("a.b.c"), "a");
  // quitarExt cuts at the first dot, so "a.b.c" becomes "a".
  EXPECT_EQ(quitarExt("abc"), "abc");
}

}  // namespace
}  // namespace base::test
