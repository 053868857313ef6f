#include <unistd.h>

#include "lib_scratch.h"
#include "lib_test_util.h"

namespace xb::testing {
namespace {

class LibFile : public LibTest {
 protected:
  ScratchFolder dir;
};

TEST_F(LibFile, CreateWriteSeekReadClose) {
  run("h := FCreate('out.txt')");
  EXPECT_EQ(run("h > 0"), "L .T.");
  EXPECT_EQ(run("FWrite(h, 'hello world')"), "N 11");
  EXPECT_EQ(run("FWrite(h, '!!!', 1)"), "N 1");
  EXPECT_EQ(run("FClose(h)"), "L .T.");
  EXPECT_EQ(dir.read("out.txt"), "hello world!");
  EXPECT_EQ(run("MemoRead('OUT.TXT')"), "C \"hello world!\"");

  run("h := FOpen('Out.Txt')");
  EXPECT_EQ(run("FSeek(h, 6)"), "N 6");
  run("buf := Space(5)");
  EXPECT_EQ(run("FRead(h, @buf, 5)"), "N 5");
  EXPECT_EQ(run("buf"), "C \"world\"");
  EXPECT_EQ(run("FSeek(h, 0, 2)"), "N 12");
  EXPECT_EQ(run("FSeek(h, -20, 1)"), "N 12");
  EXPECT_EQ(run("FError()"), "N 87");
  EXPECT_EQ(run("FSeek(h, -6, 2)"), "N 6");
  EXPECT_EQ(run("FReadStr(h, 100)"), "C \"world!\"");
  EXPECT_EQ(run("FWrite(h, 'x')"), "N 0") << "opened for reading";
  EXPECT_EQ(run("FClose(h)"), "L .T.");
  EXPECT_EQ(run("FClose(h)"), "L .F.");
  EXPECT_EQ(run("FError()"), "N 6");
}

TEST_F(LibFile, ReadStrStopsAtAZeroByte) {
  dir.write("z.bin", std::string("ab\0cd", 5));
  run("h := FOpen('z.bin')");
  EXPECT_EQ(run("FReadStr(h, 5)"), "C \"ab\"");
  EXPECT_EQ(run("FSeek(h, 0, 1)"), "N 2");
  run("FClose(h)");
}

TEST_F(LibFile, MissingFilesAndExclusiveOpens) {
  EXPECT_EQ(run("FOpen('none.txt')"), "N -1");
  EXPECT_EQ(run("FError()"), "N 2");
  EXPECT_EQ(run("FOpen('NOFOLDER\\none.txt')"), "N -1");
  EXPECT_EQ(run("FError()"), "N 3");
  EXPECT_EQ(run("MemoRead('none.txt')"), "C \"\"");
  dir.write("data.txt", "x");
  run("h := FOpen('data.txt', 2 + 16)");
  EXPECT_EQ(run("FOpen('data.txt')"), "N -1");
  EXPECT_EQ(run("FError()"), "N 32");
  run("FClose(h)");
  run("h := FOpen('data.txt', 64)");
  run("g := FOpen('data.txt', 64)");
  EXPECT_EQ(run("g > 0 .AND. g != h"), "L .T.");
  run("FClose(g)");
  run("FClose(h)");
}

TEST_F(LibFile, EraseAndRenameAreRefusedWhileOpen) {
  dir.write("out.txt", "x");
  EXPECT_EQ(run("File('OUT.TXT')"), "L .T.");
  EXPECT_EQ(run("File('*.txt')"), "L .T.");
  EXPECT_EQ(run("File('*.dbf')"), "L .F.");
  EXPECT_EQ(run("File('none.txt')"), "L .F.");
  run("h := FOpen('out.txt')");
  EXPECT_EQ(run("FErase('out.txt')"), "N -1");
  EXPECT_EQ(run("FError()"), "N 32");
  EXPECT_EQ(run("FRename('out.txt', 'new.txt')"), "N -1");
  EXPECT_EQ(run("FError()"), "N 32");
  run("FClose(h)");
  EXPECT_EQ(run("FRename('out.txt', 'new.txt')"), "N 0");
  EXPECT_EQ(run("File('new.txt') .AND. !File('out.txt')"), "L .T.");
  dir.write("other.txt", "y");
  EXPECT_EQ(run("FRename('new.txt', 'other.txt')"), "N -1");
  EXPECT_EQ(run("FError()"), "N 183");
  EXPECT_EQ(run("FErase('new.txt')"), "N 0");
  EXPECT_EQ(run("File('new.txt')"), "L .F.");
  EXPECT_EQ(run("FErase('new.txt')"), "N -1");
  EXPECT_EQ(run("FError()"), "N 2");
}

TEST_F(LibFile, MemoWritAndMemoReadRoundTripBytes) {
  EXPECT_EQ(run("MemoWrit('memo.txt', 'a' + Chr(13) + Chr(10) + Chr(241) + Chr(0) + 'b')"), "L .T.");
  EXPECT_EQ(run("MemoRead('memo.txt')"), "C \"a\\x0D\\x0A\\xF1\\x00b\"");
  EXPECT_EQ(run("MemoWrit('memo.txt', 'short')"), "L .T.");
  EXPECT_EQ(run("MemoRead('memo.txt')"), "C \"short\"");
  EXPECT_EQ(run("MemoWrit('NOFOLDER\\memo.txt', 'x')"), "L .F.");
}

TEST_F(LibFile, DirectoryListsEntries) {
  dir.write("b.txt", "12345");
  dir.write("a.txt", "");
  dir.write("c.dbf", "");
  std::filesystem::create_directory(dir.path() / "FORMS");
  run("d := Directory('*.txt')");
  EXPECT_EQ(run("Len(d)"), "N 2");
  EXPECT_EQ(run("d[1][1] + '/' + d[2][1]"), "C \"a.txt/b.txt\"");
  EXPECT_EQ(run("d[2][2]"), "N 5");
  EXPECT_EQ(run("ValType(d[2][3]) + ValType(d[2][4]) + d[2][5]"), "C \"DCA\"");
  EXPECT_EQ(run("Len(d[2][4])"), "N 8");
  EXPECT_EQ(run("Len(Directory())"), "N 3");
  EXPECT_EQ(run("AScan(Directory('*.*', 'D'), {|e| e[1] == 'FORMS' .AND. 'D' $ e[5]})"),
            "N 4");  // sorted without case: a, b, c, FORMS
  EXPECT_EQ(run("Len(Directory('NOFOLDER\\*.*'))"), "N 0");
}

}  // namespace
}  // namespace xb::testing
