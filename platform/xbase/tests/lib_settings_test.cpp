/*
 * Tests the settings that Set() exposes and the line output those settings route. The fixture
 * captures every text the runtime writes as a channel and text pair in sink. Its ScratchFolder is
 * the program folder while a test runs, so relative output file names land in a fresh directory
 * that is removed afterwards. The tests check what Set() reports and what the runtime then reads.
 * They then follow QOut and QQOut to the console and printer channels and to alternate and printer
 * files, including files that cannot be created or written.
 */
#include <unistd.h>

#include <utility>
#include <vector>

#include "host/faults.h"
#include "lib_scratch.h"
#include "lib_test_util.h"

namespace xb::testing {
namespace {

class LibSettings : public LibTest {
 protected:
  LibSettings() {
    // The text is copied into sink, so each pair stays readable after the output call has
    // returned.
    rt.output = [this](Channel c, std::string_view text) { sink.emplace_back(c, std::string(text)); };
  }
  // Joins, in write order, every piece written to one channel; an empty result means nothing went
  // there.
  std::string channelText(Channel c) const {
    std::string all;
    for (const auto& [ch, text] : sink)
      if (ch == c) all += text;
    return all;
  }
  std::vector<std::pair<Channel, std::string>> sink;
  ScratchFolder dir;
};

TEST_F(LibSettings, LogicalSetsReturnTheOldValueAndChange) {
  const char* names[] = {"_SET_EXACT",   "_SET_DELETED", "_SET_SOFTSEEK",  "_SET_EXCLUSIVE",
                         "_SET_CONSOLE", "_SET_PRINTER", "_SET_ALTERNATE", "_SET_FIXED"};
  for (const char* n : names) {
    std::string name = n;
    // Each setting's current value is read first, so the test flips it whatever its default is.
    // Set() with a new value returns the value before it, a text 'ON' counts as .T., and a number
    // is refused with general code 1.
    std::string before = run("Set(" + name + ")");
    ASSERT_TRUE(before == "L .T." || before == "L .F.") << name;
    std::string flipped = before == "L .T." ? ".F." : ".T.";
    EXPECT_EQ(run("Set(" + name + ", " + flipped + ")"), before) << name;
    EXPECT_EQ(run("Set(" + name + ")"), "L " + flipped) << name;
    EXPECT_EQ(run("Set(" + name + ", 'ON')"), "L " + flipped) << name;
    EXPECT_EQ(run("Set(" + name + ")"), "L .T.") << name;
    EXPECT_EQ(run("Set(" + name + ", 5)"), "E 1") << name;
  }
  // The values the runtime reads, not only the ones Set() reports.
  run("Set(_SET_EXACT, .T.)");
  EXPECT_TRUE(rt.settings().exact);
  run("Set(_SET_SOFTSEEK, 'OFF')");
  EXPECT_FALSE(rt.settings().softSeek);
  // The call returns 2, the number of decimals before it, and a negative count is refused.
  EXPECT_EQ(run("Set(_SET_DECIMALS, 4)"), "N 2");
  EXPECT_EQ(rt.settings().decimals, 4);
  EXPECT_EQ(run("Set(_SET_DECIMALS, -1)"), "E 1");
  EXPECT_EQ(run("Set(99)"), "E 1");
  EXPECT_EQ(run("Set(_SET_COLOR)"), "E 14") << "only the settings kept here get names";
}

TEST_F(LibSettings, LineOutputGoesToTheSwitchedOnOutputs) {
  // QOut starts with CR LF and puts one blank between its arguments. The number 1 takes the
  // ten-place Str() layout, so "a" is followed by one separating blank, nine padding blanks and
  // the 1. QQOut adds no line break.
  rt.settings().console = true;
  run("QOut('a', 1, .T., NIL)");
  run("QQOut('b')");
  EXPECT_EQ(channelText(Channel::Console), "\r\na          1 .T. NILb");
  sink.clear();
  run("Set(_SET_CONSOLE, .F.)");
  run("QOut('hidden')");
  EXPECT_TRUE(sink.empty());
  // Printer on without a printer file: the sink's printer channel.
  run("Set(_SET_PRINTER, .T.)");
  run("QOut(SToD('20000229'))");
  EXPECT_EQ(channelText(Channel::Printer), "\r\n29-02-2000");
  // Alternate on without a file writes nowhere and raises nothing.
  run("Set(_SET_ALTERNATE, .T.)");
  EXPECT_EQ(run("QOut('x')"), "NIL");
}

TEST_F(LibSettings, AlternateFileIsCreatedAnewAndClosed) {
  std::filesystem::create_directory(dir.path() / "TEMP");
  dir.write("TEMP/AI000001.txt", "old content that must go");
  rt.settings().console = false;
  // The name is given in lower case with a backslash, yet it is the file TEMP/AI000001.txt in the
  // scratch folder that is written. Its old content is replaced, not kept.
  run("Set(_SET_ALTFILE, 'temp\\AI000001.txt')");
  run("Set(_SET_ALTERNATE, .T.)");
  run("QOut('line 1')");
  run("QOut(12.5)");
  run("QQOut(Chr(12))");
  // An empty name closes the file and returns the old name as given; its backslash renders as
  // \x5C. The QOut that follows goes nowhere.
  EXPECT_EQ(run("Set(_SET_ALTFILE, '')"), "C \"temp\\x5CAI000001.txt\"");
  run("QOut('after close')");
  EXPECT_EQ(dir.read("TEMP/AI000001.txt"), "\r\nline 1\r\n        12.5\x0C");
  // Additive opening keeps what is there.
  run("Set(_SET_ALTFILE, 'TEMP\\AI000001.txt', .T.)");
  run("QQOut('+')");
  // Closes the open outputs so the last write is on disk before the file is read.
  lib::closeOutputs(rt);
  EXPECT_EQ(dir.read("TEMP/AI000001.txt"), "\r\nline 1\r\n        12.5\x0C+");
  EXPECT_EQ(run("Set(_SET_ALTFILE)"), "C \"\"");
}

TEST_F(LibSettings, PrinterFileReceivesPrinterOutput) {
  rt.settings().console = false;
  // LPT1 is an ordinary file name here. It is created in the scratch folder and takes the printer
  // output, so nothing reaches the sink's printer channel.
  run("Set(_SET_PRINTFILE, 'LPT1')");
  run("Set(_SET_PRINTER, .T.)");
  run("QOut('page')");
  run("Set(_SET_PRINTER, .F.)");
  run("QOut('not printed')");
  lib::closeOutputs(rt);
  EXPECT_EQ(dir.read("LPT1"), "\r\npage");
  EXPECT_TRUE(channelText(Channel::Printer).empty());
}

TEST_F(LibSettings, AnOutputFileThatCannotBeCreatedRaisesACreateError) {
  // With no error block, the failure to create the file reaches the top as general code 20.
  EXPECT_EQ(run("Set(_SET_ALTFILE, 'NOFOLDER\\x.txt')"), "E 20");
  // A handler that answers "default" leaves the output closed.
  int calls = 0;
  rt.setErrorBlock(Value::block(makeNativeBlock([&](Runtime&, std::vector<Value>& args) {
    ++calls;
    ErrorRef e = asError(args.at(0));
    EXPECT_EQ(e->genCode, kErrCreate);
    EXPECT_EQ(e->osCode, 3);
    // Answering .F. takes the default, so Set() returns an empty name and no alternate file is
    // open.
    return Value::logical(false);
  })));
  EXPECT_EQ(run("Set(_SET_ALTFILE, 'NOFOLDER\\x.txt')"), "C \"\"");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(run("Set(_SET_ALTFILE)"), "C \"\"");
}

TEST_F(LibSettings, AFailedWriteToTheAlternateFileRaisesAWriteError) {
  rt.settings().console = false;
  host::FaultPlan plan;
  // Makes the second write to a file whose name contains AI000002 fail with the disk-full code. So
  // 'a' goes through, and 'b' raises general code 24.
  plan.failNth(host::FileOp::Write, 2, host::win::kDiskFull, "AI000002");
  host::ScopedFaults active(plan);
  run("Set(_SET_ALTFILE, 'AI000002.txt')");
  run("Set(_SET_ALTERNATE, .T.)");
  EXPECT_EQ(run("QOut('a')"), "NIL");
  EXPECT_EQ(run("QOut('b')"), "E 24");
  plan.clear();
  plan.failNth(host::FileOp::Write, 1, host::win::kDiskFull, "AI000002");
  int calls = 0;
  // The plan is reset to fail the next write once. The handler answers .T., the write is tried
  // again and succeeds, so 'c' is written while 'b' never was.
  rt.setErrorBlock(Value::block(makeNativeBlock([&](Runtime&, std::vector<Value>& args) {
    ErrorRef e = asError(args.at(0));
    ++calls;
    EXPECT_EQ(e->genCode, kErrWrite);
    EXPECT_EQ(e->osCode, host::win::kDiskFull);
    return Value::logical(true);  // retry
  })));
  EXPECT_EQ(run("QOut('c')"), "NIL");
  EXPECT_EQ(calls, 1);
  lib::closeOutputs(rt);
  EXPECT_EQ(dir.read("AI000002.txt"), "\r\na\r\nc");
}

}  // namespace
}  // namespace xb::testing
