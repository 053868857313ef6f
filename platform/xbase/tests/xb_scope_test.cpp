// Dynamic scope: publics, privates per frame, hiding, release, blocks that
// see the variables in force when they run.
#include "xb/vars.h"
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

// C++ reads a variable by name without raising: a missing one or one of
// another type is the fallback.
TEST_F(ScopeTest, VariablesReadByNameFromCppFallBackWhenMissingOrOfAnotherType) {
  rt.declarePublic("cText", Value::text("abc "));
  rt.declarePublic("nNum", Value::number(7));
  rt.declarePublic("lFlag", Value::logical(true));
  EXPECT_EQ(textVariable(rt, "CTEXT"), "abc ");
  EXPECT_EQ(textVariable(rt, "nNum", "none"), "none") << "a number is no text";
  EXPECT_EQ(textVariable(rt, "cMissing", "none"), "none");
  EXPECT_EQ(numberVariable(rt, "nnum"), 7);
  EXPECT_EQ(numberVariable(rt, "cText", -1), -1);
  EXPECT_TRUE(logicalVariable(rt, "lFlag"));
  EXPECT_FALSE(logicalVariable(rt, "nNum"));
  EXPECT_FALSE(logicalVariable(rt, "lMissing"));
}

TEST_F(ScopeTest, SettingAVariableFromCppAssignsTheVisibleOneElseMakesItProgramWide) {
  rt.declarePublic("cShared", Value::text("public"));
  {
    Frame f(rt, "FORM1");
    rt.declarePrivate("cShared", Value::text("private"));
    setVariable(rt, "cShared", Value::text("set"));
    EXPECT_EQ(valueOf("cShared"), "C\t\"set\"") << "the visible private takes it";
    setVariable(rt, "cNew", Value::text("new"));
  }
  EXPECT_EQ(valueOf("cShared"), "C\t\"public\"") << "the public under the private is untouched";
  EXPECT_EQ(valueOf("cNew"), "C\t\"new\"") << "a new variable outlives the frame it was set in";
}

// Each layer's state is one object per type, however many types there are.
TEST_F(ScopeTest, ExtensionsAreOneObjectPerType) {
  struct A {
    int n = 0;
  };
  struct B {
    int n = 0;
  };
  struct C {
    int n = 0;
  };
  struct D {
    int n = 0;
  };
  struct E {
    int n = 0;
  };
  rt.extension<A>().n = 1;
  rt.extension<B>().n = 2;
  rt.extension<C>().n = 3;
  rt.extension<D>().n = 4;
  rt.extension<E>().n = 5;  // more types than the runtime remembers at once
  EXPECT_EQ(rt.extension<A>().n, 1);
  EXPECT_EQ(rt.extension<E>().n, 5);
  EXPECT_EQ(rt.extension<B>().n, 2);
  EXPECT_EQ(rt.extension<D>().n, 4);
  EXPECT_EQ(rt.extension<C>().n, 3);
  EXPECT_EQ(&rt.extension<A>(), &rt.extension<A>());
}

}  // namespace
}  // namespace xb::testing
