// Dynamic scope: publics, privates per frame, hiding, release, blocks that
// see the variables in force when they run.
#include "xb_test_util.h"

namespace xb::testing {
namespace {

class ScopeTest : public XbTest {
 protected:
  std::string valueOf(std::string_view expr) {
    try {
      return renderValue(rt.evalText(expr));
    } catch (const BreakException& b) {
      return renderError(*asError(b.value));
    }
  }
};

TEST_F(ScopeTest, PrivatesLiveWhileTheirRoutineRunsAndHideOuterOnes) {
  rt.declarePublic("cName", Value::text("public"));
  {
    Frame a(rt, "ROUTINEA");
    rt.declarePrivate("CNAME", Value::text("a"));
    EXPECT_EQ(valueOf("cname"), "C\t\"a\"");
    {
      Frame b(rt, "ROUTINEB");
      EXPECT_EQ(valueOf("cName"), "C\t\"a\"") << "a callee sees its caller's private";
      rt.declarePrivate("cName", Value::text("b"));
      EXPECT_EQ(valueOf("cName"), "C\t\"b\"");
      rt.assign("cName", Value::text("b2"));
    }
    EXPECT_EQ(valueOf("cName"), "C\t\"a\"") << "the callee's private vanished with it";
  }
  EXPECT_EQ(valueOf("cName"), "C\t\"public\"");
}

TEST_F(ScopeTest, AssigningAnUndeclaredNameCreatesAPrivateOfTheRunningFrame) {
  {
    Frame f(rt, "FORM1");
    rt.evalText("aLines := {1, 2}");
    {
      Frame g(rt, "IMPORT");
      EXPECT_EQ(valueOf("LEN_OK := aLines[2]"), "N\t         2");
    }
    EXPECT_EQ(valueOf("LEN_OK"), "E\t14 Variable does not exist");
    EXPECT_EQ(valueOf("ALINES[1]"), "N\t         1");
  }
  EXPECT_EQ(valueOf("aLines"), "E\t14 Variable does not exist");
}

TEST_F(ScopeTest, ReleaseUncoversTheOuterVariable) {
  rt.declarePublic("n", Value::number(1));
  Frame f(rt, "R");
  rt.declarePrivate("n", Value::number(2));
  rt.declarePrivate("n", Value::number(3));
  EXPECT_TRUE(rt.release("N"));
  EXPECT_EQ(valueOf("n"), "N\t         2");
  EXPECT_TRUE(rt.release("n"));
  EXPECT_EQ(valueOf("n"), "N\t         1");
  EXPECT_TRUE(rt.release("n"));
  EXPECT_EQ(valueOf("n"), "E\t14 Variable does not exist");
  EXPECT_FALSE(rt.release("n"));
}

TEST_F(ScopeTest, ReleasedPrivateUnderAFrameDoesNotCorruptLaterLookups) {
  Frame outer(rt, "OUTER");
  rt.declarePrivate("v", Value::number(1));
  {
    Frame inner(rt, "INNER");
    rt.declarePrivate("v", Value::number(2));
    rt.release("v");
    rt.declarePrivate("v", Value::number(3));
    EXPECT_EQ(valueOf("v"), "N\t         3");
  }
  EXPECT_EQ(valueOf("v"), "N\t         1");
}

TEST_F(ScopeTest, VisibleVariablesListEachNameOnceWithTheValueInForce) {
  rt.declarePublic("zeta", Value::number(1));
  rt.declarePublic("alfa", Value::number(2));
  rt.declarePublic("gone", Value::number(0));
  rt.release("gone");
  Frame f(rt, "F");
  rt.declarePrivate("ALFA", Value::number(3));
  rt.declarePrivate("beta", Value::number(4));
  rt.declarePrivate("beta", Value::number(5));
  std::string seen;
  rt.forEachVisible([&](const Runtime::VisibleVariable& v) {
    if (v.name == "G_REP" || v.name == "_EXIT" || v.name == "A_P") return;
    seen += v.name + "=" + std::to_string(static_cast<int>(v.value.asNumber())) + (v.isPublic ? "p " : " ");
  });
  EXPECT_EQ(seen, "ALFA=3 BETA=5 ZETA=1p ");
}

TEST_F(ScopeTest, PublicDeclarationKeepsAnExistingValue) {
  rt.declarePublic("lFlag");
  EXPECT_EQ(valueOf("lFlag"), "L\t.F.");
  rt.assign("lFlag", Value::logical(true));
  rt.declarePublic("LFLAG");
  EXPECT_EQ(valueOf("lflag"), "L\t.T.");
}

TEST_F(ScopeTest, BlocksSeeTheVariablesInForceWhenTheyRun) {
  Value block;
  {
    Frame maker(rt, "MAKER");
    rt.declarePrivate("nRate", Value::number(1));
    block = rt.evalText("{|n| n * nRate}");
  }
  {
    Frame user(rt, "USER");
    rt.declarePrivate("nRate", Value::number(3));
    EXPECT_EQ(renderValue(rt.evalBlock(block, {Value::number(5)})), "N\t        15");
  }
  EXPECT_THROW(rt.evalBlock(block, {Value::number(5)}), BreakException);
}

TEST_F(ScopeTest, FramesNameTheCallChainWithParametersAndLines) {
  Frame a(rt, "ejecutar", {Value::text("vkImRtJr")});
  a.setLine(4);
  Frame b(rt, "Sumalineas");
  ASSERT_EQ(rt.frames().size(), 4u);  // MAIN, the test's line run, and these two
  EXPECT_EQ(rt.frames()[2].name, "EJECUTAR");
  EXPECT_EQ(rt.frames()[2].line, 4);
  ASSERT_EQ(rt.frames()[2].params.size(), 1u);
  EXPECT_EQ(rt.frames()[2].params[0].asText(), "vkImRtJr");
  EXPECT_EQ(rt.frames()[3].name, "SUMALINEAS");
}

TEST_F(ScopeTest, CompiledNamesFollowVariablesCreatedAndDroppedLater) {
  ExprRef e = rt.compile("nTotal + 1");
  {
    Frame f(rt, "F");
    rt.declarePrivate("nTotal", Value::number(10));
    EXPECT_EQ(renderValue(rt.eval(e)), "N\t        11");
    {
      Frame g(rt, "G");
      rt.declarePrivate("nTotal", Value::number(20));
      EXPECT_EQ(renderValue(rt.eval(e)), "N\t        21");
    }
    EXPECT_EQ(renderValue(rt.eval(e)), "N\t        11");
  }
  EXPECT_THROW(rt.eval(e), BreakException);
}

}  // namespace
}  // namespace xb::testing
