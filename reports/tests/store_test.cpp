#include "reports/store.h"

#include <gtest/gtest.h>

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
  ASSERT_TRUE(includeScript("dos         ").ok());
  EXPECT_FALSE(f.exists("FORMS/DOS")) << "the loose script moved into the store";
  EXPECT_EQ(f.stored(), (Scripts{{"UNO", "? 1\r\n"}, {"DOS", kOdd}, {"TRES", "? 333"}})) << "replaced in its place";
  EXPECT_FALSE(f.exists("formato.dbt"));
  EXPECT_FALSE(f.exists("formato.dbf"));

  f.write("FORMS/EXTVENTA.RPU", "? 4");
  ASSERT_TRUE(includeScript("EXTVENTA.RPU").ok());
  EXPECT_EQ(f.stored().back(), (std::pair<std::string, std::string>{"EXTVENTA.RPU", "? 4"})) << "a new one goes last";
  EXPECT_EQ(f.read("vkFuente.dbt").size(), 5u + kOdd.size() + 5u + 3u);

  ASSERT_TRUE(extractScript("DOS").ok());
  EXPECT_EQ(f.read("FORMS/DOS"), kOdd);
  f.write("FORMS/TRES", "old loose text");
  ASSERT_TRUE(extractScript("tres").ok());
  EXPECT_EQ(f.read("FORMS/TRES"), "? 333") << "an existing file is replaced";
  EXPECT_EQ(f.stored().size(), 4u) << "extraction keeps the store";
}

TEST(ScriptStore, AFailureMidwayLeavesTheOldStoreAndTheLooseScript) {
  const struct {
    const char* what;
    host::FileOp op;
    int nth;
    const char* fragment;
  } cases[] = {
      {"the new text file cannot be written", host::FileOp::Write, 1, "formato.dbt"},
      {"the new directory cannot be written", host::FileOp::Write, 2, "formato.dbf"},
      {"the old text cannot be set aside", host::FileOp::Rename, 1, "vkFuente.dbt"},
      {"the new directory cannot take the old one's name", host::FileOp::Rename, 1, "formato.dbf"},
  };
  for (const auto& c : cases) {
    StoreFolder f;
    f.writeStore({{"UNO", "? 1\r\n"}, {"DOS", "? 22\r\n"}});
    f.write("FORMS/DOS", kOdd);
    const std::string directory = f.read("vkFuente.dbf"), text = f.read("vkFuente.dbt");
    host::FaultPlan plan;
    plan.failNth(c.op, c.nth, host::win::kDiskFull, c.fragment);
    StoreResult r;
    {
      host::ScopedFaults active(plan);
      r = includeScript("DOS");
    }
    EXPECT_EQ(r.outcome, StoreOutcome::Failed) << c.what;
    EXPECT_GT(plan.count(c.op), 0) << c.what;
    EXPECT_EQ(f.read("vkFuente.dbf"), directory) << c.what;
    EXPECT_EQ(f.read("vkFuente.dbt"), text) << c.what;
    EXPECT_EQ(f.read("FORMS/DOS"), kOdd) << c.what;
    EXPECT_FALSE(f.exists("formato.dbt")) << c.what;
    EXPECT_FALSE(f.exists("formato.dbf")) << c.what;
    EXPECT_FALSE(f.exists("vkFuente.dbk")) << c.what;
  }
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
  for (const char* name : {"..\\VKFUENTE", "A/B", "C:X", "..", "   ", "FORMS\\OK2"}) {
    EXPECT_EQ(extractScript(name).outcome, StoreOutcome::BadName) << name;
    EXPECT_EQ(includeScript(name).outcome, StoreOutcome::BadName) << name;
  }
  EXPECT_EQ(f.read("vkFuente.dbt"), "xyz");
  EXPECT_EQ(emptyStore().outcome, StoreOutcome::BadName) << "checked before anything is written";
  EXPECT_FALSE(f.exists("FORMS/OK"));
  EXPECT_EQ(f.read("vkFuente.dbt"), "xyz");
}

TEST(ScriptStore, MissingNamesChangeNothing) {
  StoreFolder f;
  f.writeStore({{"UNO", "? 1"}});
  const std::string directory = f.read("vkFuente.dbf");
  EXPECT_EQ(extractScript("NADA").outcome, StoreOutcome::NotStored);
  EXPECT_FALSE(f.exists("FORMS/NADA"));
  EXPECT_EQ(includeScript("NADA").outcome, StoreOutcome::NoLooseScript);
  EXPECT_EQ(f.read("vkFuente.dbf"), directory);
}

TEST(ScriptStore, EmptyingWritesEveryScriptOutAndEmptiesTheStore) {
  StoreFolder f;
  f.writeStore({{"UNO", "  ? 1\r\n\r\n\r\n? 2\r\n\r\n \r\n"}, {"DOS", "? 22"}});
  int written = 0;
  ASSERT_TRUE(emptyStore(&written).ok());
  EXPECT_EQ(written, 2);
  EXPECT_EQ(f.read("FORMS/UNO"), "? 1\r\n\r\n? 2\r\n");
  EXPECT_EQ(f.read("FORMS/DOS"), "? 22");
  EXPECT_TRUE(f.stored().empty());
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
