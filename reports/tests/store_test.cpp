/*
 * Tests the script store, which pairs a directory table vkFuente.dbf of name, offset and length
 * records with a text file vkFuente.dbt, against loose scripts kept in FORMS. The tests check that
 * includeScript moves a loose script into the store, extractScript copies one out, emptyStore
 * writes every script out and empties the store, and emptiedText cleans text up. They also check
 * that faults injected midway, a store with broken offsets, or names that leave FORMS all leave
 * the files as they were, and that two forked processes including at once keep every script.
 */
#include "reports/store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "host/faults.h"
#include "store_fixture.h"

namespace reports {
namespace {

using test::Scripts;
using test::StoreFolder;

// Bytes a script may hold: CR LF and lone CR/LF, a NUL, accents of both
// code pages, trailing blanks.
const std::string kOdd = std::string("? \"A\"\r\n[L\xCDNEA]\rx\n", 18) + std::string(1, '\0') + "\x82\xA4 \r\n  ";

TEST(ScriptStore, IncludeAndExtractRoundTripByteForByte) {
  StoreFolder f;
  f.writeStore({{"UNO", "? 1\r\n"}, {"DOS", "? 22\r\n"}, {"TRES", "? 333"}});
  f.write("FORMS/DOS", kOdd);
  // The name is given in lower case and padded with blanks to twelve characters, yet it still
  // matches the stored DOS.
  ASSERT_TRUE(includeScript("dos         ").ok());
  EXPECT_FALSE(f.exists("FORMS/DOS")) << "the loose script moved into the store";
  EXPECT_EQ(f.stored(), (Scripts{{"UNO", "? 1\r\n"}, {"DOS", kOdd}, {"TRES", "? 333"}})) << "replaced in its place";
  // The rewrite leaves no formato work file behind in the program folder.
  EXPECT_FALSE(f.exists("formato.dbt"));
  EXPECT_FALSE(f.exists("formato.dbf"));

  f.write("FORMS/EXTVENTA.RPU", "? 4");
  ASSERT_TRUE(includeScript("EXTVENTA.RPU").ok());
  EXPECT_EQ(f.stored().back(), (std::pair<std::string, std::string>{"EXTVENTA.RPU", "? 4"})) << "a new one goes last";
  // UNO "? 1\r\n" is 5 bytes, TRES "? 333" is 5 and the new script "? 4" is 3. The text file is
  // therefore exactly those plus kOdd, and none of the old 6 bytes of DOS remain.
  EXPECT_EQ(f.read("vkFuente.dbt").size(), 5u + kOdd.size() + 5u + 3u);

  ASSERT_TRUE(extractScript("DOS").ok());
  EXPECT_EQ(f.read("FORMS/DOS"), kOdd);
  f.write("FORMS/TRES", "old loose text");
  // The lower-case name finds TRES, and an existing loose file is overwritten.
  ASSERT_TRUE(extractScript("tres").ok());
  EXPECT_EQ(f.read("FORMS/TRES"), "? 333") << "an existing file is replaced";
  EXPECT_EQ(f.stored().size(), 4u) << "extraction keeps the store";
}

// The hidden work files a rewrite left in the program folder.
std::vector<std::string> workFilesLeft(const StoreFolder& f) {
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(f.path))
    if (e.path().filename().string().starts_with(".")) left.push_back(e.path().filename().string());
  return left;
}

TEST(ScriptStore, AFailureMidwayLeavesTheOldStoreAndTheLooseScript) {
  // Each case hands FaultPlan::failNth an operation, which occurrence of it to fail and a path
  // fragment, with a disk-full error. The "halfway" case fails the third write to the directory
  // instead of the first.
  const struct {
    const char* what;
    host::FileOp op;
    int nth;
    const char* fragment;
  } cases[] = {
      {"the new text file cannot be written", host::FileOp::Write, 1, ".formato"},
      {"the old text cannot be set aside", host::FileOp::Rename, 1, "vkFuente.dbt"},
      {"the new text cannot take the old one's name", host::FileOp::Rename, 1, ".formato"},
      {"the directory cannot be rewritten", host::FileOp::Write, 1, "vkFuente.dbf"},
      {"the directory fails halfway", host::FileOp::Write, 3, "vkFuente.dbf"},
  };
  const Scripts scripts{{"UNO", "? 1\r\n"}, {"DOS", "? 22\r\n"}};
  for (const auto& c : cases) {
    StoreFolder f;
    f.writeStore(scripts);
    f.write("FORMS/DOS", kOdd);
    const std::string text = f.read("vkFuente.dbt");
    host::FaultPlan plan;
    plan.failNth(c.op, c.nth, host::win::kDiskFull, c.fragment);
    StoreResult r;
    {
      // The faults are active only inside this block, so the checks below read the files without
      // interference.
      host::ScopedFaults active(plan);
      r = includeScript("DOS");
    }
    EXPECT_EQ(r.outcome, StoreOutcome::Failed) << c.what;
    // A nonzero count shows the faulted operation was actually reached, so a case cannot pass just
    // because the rewrite never got to its step.
    EXPECT_GT(plan.count(c.op), 0) << c.what;
    EXPECT_EQ(f.stored(), scripts) << c.what;
    EXPECT_EQ(f.read("vkFuente.dbt"), text) << c.what;
    EXPECT_EQ(f.read("FORMS/DOS"), kOdd) << c.what;
    // After every failure, the directory, the text file and the loose script are unchanged, and no
    // hidden work file remains.
    EXPECT_EQ(workFilesLeft(f), std::vector<std::string>{}) << c.what;
  }
}

// Two workstations include their scripts into one store at the same time:
// each rewrite holds the store from its first read to its last write, so
// neither undoes the other's, and every script is kept.
TEST(ScriptStore, TwoWorkstationsIncludingAtOnceKeepEveryScript) {
  StoreFolder f;
  // A large stored script makes each rewrite take a while, so the two
  // overlap.
  const std::string large(4 << 20, '*');
  // 4 << 20 is 4194304 bytes, which the text file must carry through every rewrite.
  f.writeStore({{"UNO", large}});
  constexpr int kEach = 10;
  auto name = [](char who, int i) { return std::string(1, who) + std::to_string(i); };
  auto text = [&](char who, int i) {
    // Each text has as many dots as its number, so the lengths differ. For example, text('B', 2)
    // is "? 'B2'..", 8 bytes.
    return "? '" + name(who, i) + "'" + std::string(static_cast<std::size_t>(i), '.');
  };
  for (int i = 0; i < kEach; ++i)
    for (char who : {'A', 'B'}) f.write("FORMS/" + name(who, i), text(who, i));
  int go[2];
  // The child blocks reading one byte from the pipe. Once both write ends are closed, the read
  // returns at end of file and both loops start together.
  ASSERT_EQ(::pipe(go), 0);
  auto includeAll = [&](char who) {
    int failures = 0;
    for (int i = 0; i < kEach; ++i)
      if (!includeScript(name(who, i), [] { return true; }).ok()) ++failures;
    return failures;
  };
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::close(go[1]);
    char c;
    (void)!::read(go[0], &c, 1);  // both start together
    ::_exit(includeAll('B'));
  }
  ::close(go[0]);
  ::close(go[1]);
  EXPECT_EQ(includeAll('A'), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  // A status of 0 means every include in the other process succeeded.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other workstation failed: " << status;

  std::map<std::string, std::string> kept;
  for (const auto& [n, t] : f.stored()) kept[n] = t;
  // 1 + 2 * 10 = 21 entries: the large script and all twenty included ones.
  EXPECT_EQ(kept.size(), 1u + 2u * kEach);
  EXPECT_EQ(kept["UNO"], large);
  for (int i = 0; i < kEach; ++i)
    for (char who : {'A', 'B'}) {
      EXPECT_EQ(kept[name(who, i)], text(who, i)) << name(who, i);
      EXPECT_FALSE(f.exists("FORMS/" + name(who, i))) << name(who, i);
    }
  EXPECT_EQ(workFilesLeft(f), std::vector<std::string>{});
}

TEST(ScriptStore, AStoreWhoseOffsetsDoNotFollowIsRefusedUntouched) {
  const struct {
    const char* what;
    std::vector<double> begins;
    std::string extraText;
  } cases[] = {
      {"a gap", {0, 9}, ""},
      {"an overlap", {0, 3}, ""},
      {"a text file shorter than the lengths", {}, "cut"},
  };
  for (const auto& c : cases) {
    StoreFolder f;
    f.writeStore({{"UNO", "? 1\r\n"}, {"DOS", "? 22\r\n"}}, c.begins);
    if (!c.extraText.empty()) f.write("vkFuente.dbt", "? 1\r\n");
    f.write("FORMS/DOS", "? 5");
    const std::string directory = f.read("vkFuente.dbf"), text = f.read("vkFuente.dbt");
    EXPECT_EQ(includeScript("DOS").outcome, StoreOutcome::NotContiguous) << c.what;
    // Emptying is refused in the same way and writes no script out, as the FORMS/UNO check
    // confirms.
    EXPECT_EQ(emptyStore().outcome, StoreOutcome::NotContiguous) << c.what;
    EXPECT_EQ(f.read("vkFuente.dbf"), directory) << c.what;
    EXPECT_EQ(f.read("vkFuente.dbt"), text) << c.what;
    EXPECT_EQ(f.read("FORMS/DOS"), "? 5") << c.what;
    EXPECT_FALSE(f.exists("FORMS/UNO")) << c.what;
  }
}

TEST(ScriptStore, NamesThatLeaveFormsAreRefused) {
  StoreFolder f;
  f.writeStore({{"..\\VKFUENTE", "x"}, {"A/B", "y"}, {"OK", "z"}});
  f.write("FORMS/OK2", "w");
  // The refused names include a backslash path, a slash, a drive colon, "..", blanks only, and a
  // name prefixed with FORMS\, in both directions.
  for (const char* name : {"..\\VKFUENTE", "A/B", "C:X", "..", "   ", "FORMS\\OK2"}) {
    EXPECT_EQ(extractScript(name).outcome, StoreOutcome::BadName) << name;
    EXPECT_EQ(includeScript(name).outcome, StoreOutcome::BadName) << name;
  }
  EXPECT_EQ(f.read("vkFuente.dbt"), "xyz");
  // The store itself holds bad names, so emptying is refused before any script is written,
  // including the harmless OK.
  EXPECT_EQ(emptyStore().outcome, StoreOutcome::BadName) << "checked before anything is written";
  EXPECT_FALSE(f.exists("FORMS/OK"));
  EXPECT_EQ(f.read("vkFuente.dbt"), "xyz");
}

TEST(ScriptStore, MissingNamesChangeNothing) {
  StoreFolder f;
  f.writeStore({{"UNO", "? 1"}});
  const std::string directory = f.read("vkFuente.dbf");
  // An unknown name gives NotStored on extraction and NoLooseScript on inclusion, and the
  // directory bytes stay identical.
  EXPECT_EQ(extractScript("NADA").outcome, StoreOutcome::NotStored);
  EXPECT_FALSE(f.exists("FORMS/NADA"));
  EXPECT_EQ(includeScript("NADA").outcome, StoreOutcome::NoLooseScript);
  EXPECT_EQ(f.read("vkFuente.dbf"), directory);
}

TEST(ScriptStore, EmptyingWritesEveryScriptOutAndEmptiesTheStore) {
  StoreFolder f;
  // UNO's leading blanks and surplus blank lines are cleaned on the way out: "  ? 1\r\n\r\n\r\n?
  // 2\r\n\r\n \r\n" becomes "? 1\r\n\r\n? 2\r\n".
  f.writeStore({{"UNO", "  ? 1\r\n\r\n\r\n? 2\r\n\r\n \r\n"}, {"DOS", "? 22"}});
  int written = 0;
  ASSERT_TRUE(emptyStore(&written).ok());
  EXPECT_EQ(written, 2);
  EXPECT_EQ(f.read("FORMS/UNO"), "? 1\r\n\r\n? 2\r\n");
  EXPECT_EQ(f.read("FORMS/DOS"), "? 22");
  EXPECT_TRUE(f.stored().empty());
  // After emptying, the directory has no entries and the text file is zero bytes.
  EXPECT_EQ(f.read("vkFuente.dbt"), "");
}

TEST(ScriptStore, EmptiedTextCleanUp) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"A\r\n\r\n\r\n\r\nB", "A\r\n\r\nB"},
      {"A\r\n\r\n \r\n", "A\r\n "},
      {"A\r\n\r\n", "A "},
      {"  AB  ", "AB"},
      {"ABC", "ABC "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(emptiedText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace reports
