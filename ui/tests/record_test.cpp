// The named-value record through xBase expressions, as scripts use it.
#include <gtest/gtest.h>

#include "ui/record.h"
#include "xb/error.h"
#include "xb/lib.h"
#include "xb/lines.h"
#include "xb/runtime.h"

namespace ui {
namespace {

using xb::Value;

class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::registerLibrary(rt);
    registerRecord(rt);
    // Errors are listed and answered with the substitute NIL.
    rt.setErrorBlock(Value::block(xb::makeNativeBlock([this](xb::Runtime&, std::vector<Value>& args) {
      xb::ErrorRef e = xb::asError(args.at(0));
      errors.push_back(std::to_string(e->subCode) + " " + e->operation);
      return Value();
    })));
  }

  // Runs each step in order: the expression and its value rendered (or
  // "" to skip the check).
  struct Step {
    const char* expr;
    const char* rendered;
  };
  void run(std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
      xb::ExprRef e = xb::Runtime::tryCompile(s.expr);
      ASSERT_TRUE(e) << s.expr;
      Value v = rt.eval(e);
      if (*s.rendered) {
        EXPECT_EQ(xb::renderValue(v), s.rendered) << s.expr;
      }
    }
  }

  xb::Runtime rt;
  std::vector<std::string> errors;
};

TEST_F(Record, MembersReadAndAssignedInAnyCase) {
  rt.declarePublic("oApEjec");
  run({
      {"oApEjec := TPublic():New()", "O"},
      {"oApEjec:Add('nLinEjec', 0)", "O"},
      {"oApEjec:nLinEjec", "N\t         0"},
      {"oApEjec:NLINEJEC", "N\t         0"},
      {"oApEjec:nlinejec", "N\t         0"},
      {"oApEjec:nLinEjec := 12", "N\t        12"},
      {"oApEjec:Get('  NLinEjec ')", "N\t        12"},
      {"oApEjec:Set('nlinejec', 'x'):nLinEjec", "C\t\"x\""},
      {"oApEjec:Add('NLINEJEC', .T.):nCount()", "N\t         1"},  // replaces, adds nothing
      {"oApEjec:nLinEjec", "L\t.T."},
      {"oApEjec:aVars[1][1]", "C\t\"NLINEJEC\""},
  });
  EXPECT_TRUE(errors.empty());
}

TEST_F(Record, AssigningAnAbsentNameAddsItOnlyWhenAutomatic) {
  rt.declarePublic("oAuto");
  rt.declarePublic("oFixed");
  run({
      {"oAuto := TPublic():New()", "O"},
      {"oAuto:lAutomatic", "L\t.T."},
      {"oAuto:nTop := 5", "N\t         5"},
      {"oAuto:nCount()", "N\t         1"},
      {"oAuto:NTOP", "N\t         5"},
      {"oFixed := TPublic():New(.F.)", "O"},
      {"oFixed:nTop := 5", ""},
      {"oFixed:nCount()", "N\t         0"},
      {"oFixed:IsDef('nTop')", "L\t.F."},
  });
  EXPECT_EQ(errors, (std::vector<std::string>{"1005 _NTOP"}));
}

TEST_F(Record, AbsentNamesRaiseAndClearTheLookup) {
  rt.declarePublic("o");
  run({
      {"o := TPublic():New()", "O"},
      {"o:Add('a', 1):Add('b', 2):GetPos('b')", "N\t         2"},
      {"o:nPos", "N\t         2"},
      {"o:cName", "C\t\"b\""},
      {"o:zz", "U\tNIL"},  // read of an absent name
      {"o:nPos", "N\t         0"},
      {"o:cName", "C\t\"\""},
      {"o:GetPos('b')", "N\t         2"},
      {"o:Get('zz')", "U\tNIL"},
      {"o:nPos", "N\t         0"},
      {"o:Set('zz', 3):nCount()", "N\t         2"},  // Set never adds
      {"o:IsDef('a')", "L\t.T."},
      {"o:nPos", "N\t         1"},
      {"o:IsDef('zz')", "L\t.F."},
      {"o:nPos", "N\t         0"},
  });
  EXPECT_EQ(errors, (std::vector<std::string>{"1004 ZZ", "1004 ZZ", "1005 _ZZ"}));
}

TEST_F(Record, DelAndReleaseDropPairsAndTheLookup) {
  rt.declarePublic("o");
  run({
      {"o := TPublic():New()", "O"},
      {"o:Add('a', 1):Add('b', 2):Add('c', 3):nCount()", "N\t         3"},
      {"o:Del('zz'):nCount()", "N\t         3"},  // absent: nothing changes
      {"o:GetPos('c')", "N\t         3"},
      {"o:Del('A'):nCount()", "N\t         2"},
      {"o:nPos", "N\t         0"},
      {"o:c", "N\t         3"},  // found again at its new place
      {"o:nPos", "N\t         2"},
      {"o:Release():nCount()", "N\t         0"},
      {"o:cName", "C\t\"\""},
  });
  EXPECT_TRUE(errors.empty());
}

TEST_F(Record, RestoreBringsBackSavedValuesAndForgetsTheLookup) {
  rt.declarePublic("o");
  rt.declarePublic("aSaved");
  rt.declarePublic("aClone");
  run({
      {"o := TPublic():New()", "O"},
      {"o:Add('x', 1):Add('y', 2):nCount()", "N\t         2"},
      {"aSaved := o:Save()", "A"},
      {"aClone := o:Clone()", "A"},
      {"o:x := 10", ""},
      {"o:Del('x'):Add('x', 11):Add('z', 3):nCount()", "N\t         3"},  // x now at position 2
      {"o:x", "N\t        11"},
      {"o:nPos", "N\t         2"},
      {"aSaved[1][2]", "N\t         1"},  // the saved copy did not follow
      {"o:Restore(aSaved):nCount()", "N\t         2"},
      {"o:nPos", "N\t         0"},
      // With the old position 2 remembered, x would read y's value.
      {"o:x", "N\t         1"},
      {"o:y", "N\t         2"},
      {"aClone[2][2]", "N\t         2"},
  });
  EXPECT_TRUE(errors.empty());
}

TEST_F(Record, CppCallersSeeTheSameRecord) {
  auto r = newTPublic();
  r->add("nAncho", Value::integer(1024));
  rt.declarePublic("oResMon", Value::object(r));
  run({{"oResMon:nAncho", "N\t      1024"}, {"oResMon:nAlto := 768", ""}});
  EXPECT_EQ(r->get(rt, "NALTO").asNumber(), 768);
  EXPECT_EQ(r->count(), 2);
  EXPECT_EQ(r->lookedUpName(), "NALTO");
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace ui
