// The error block and how raising sites take its answer.
#include <new>
#include <stdexcept>

#include "xb_fake_areas.h"
#include "xb_test_util.h"

namespace xb::testing {
namespace {

class ErrorTest : public XbTest {
 protected:
  // Installs a C++ handler that records each error and answers with `answer`.
  void handle(std::function<Value(const ErrorRef&)> answer) {
    rt.setErrorBlock(Value::block(makeNativeBlock([this, answer](Runtime&, std::vector<Value>& args) {
      ErrorRef e = asError(args.at(0));
      seen.push_back(e);
      return answer(e);
    })));
  }
  std::vector<ErrorRef> seen;
};

TEST_F(ErrorTest, ZeroDivisionTakesTheHandlersSubstitute) {
  handle([](const ErrorRef& e) { return e->genCode == kErrZeroDiv ? Value::number(0) : Value::logical(false); });
  EXPECT_EQ(line("10 / 0 + 1"), "N|         1");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->operation, "/");
  EXPECT_TRUE(seen[0]->canSubstitute);
  EXPECT_FALSE(seen[0]->canRetry);
  ASSERT_EQ(seen[0]->args.size(), 2u);
  EXPECT_EQ(seen[0]->args[0].asNumber(), 10);
}

TEST_F(ErrorTest, RetryReadsTheVariableAgain) {
  handle([this](const ErrorRef& e) {
    if (e->genCode == kErrNoVar && e->tries == 2) rt.declarePublic("cLate", Value::text("here"));
    return Value::logical(true);
  });
  EXPECT_EQ(line("cLate"), "C|\"here\"");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], seen[1]) << "one error object across retries";
  EXPECT_EQ(seen[1]->tries, 2);
  EXPECT_EQ(seen[0]->operation, "CLATE");
}

TEST_F(ErrorTest, AnAnswerTheErrorDoesNotAllowBreaksTheLine) {
  // .F. asks for a default, which a missing variable does not allow.
  handle([](const ErrorRef&) { return Value::logical(false); });
  EXPECT_EQ(line("missing + 1"), "E|14 Variable does not exist");
  EXPECT_EQ(line("2 + 2"), "N|         4") << "the run goes on";
}

TEST_F(ErrorTest, CompileDefaultReturnsNoExpression) {
  handle([](const ErrorRef&) { return Value::logical(false); });
  EXPECT_EQ(rt.compile("1 +* 2"), nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->genCode, kErrSyntax);
  EXPECT_TRUE(seen[0]->cargo.isText()) << "the parser's message travels in cargo";
}

TEST_F(ErrorTest, AnXBaseBlockHandlerReadsAndChangesTheErrorObject) {
  rt.setErrorBlock(rt.evalText("{|e| nSeen := e:genCode, e:cargo := e:operation, IIF(e:genCode == 5, -1, .F.)}"));
  EXPECT_EQ(line("7 / 0"), "N|        -1");
  EXPECT_EQ(line("nSeen"), "N|         5");
  EXPECT_EQ(line("1 + .T."), "L|.F.") << "a logical substitutes when retry/default are not allowed";
}

TEST_F(ErrorTest, TypeNeverCallsTheHandler) {
  handle([](const ErrorRef&) { return Value::logical(true); });
  EXPECT_EQ(line("TYPE(\"undefined1\")"), "C|\"U\"");
  EXPECT_EQ(line("TYPE(\"1/0\")"), "C|\"UI\"");
  EXPECT_TRUE(seen.empty());
}

TEST_F(ErrorTest, AHandlerThatFailsItselfEndsInBreakNotRecursion) {
  rt.setErrorBlock(rt.evalText("{|e| e:noSuchMember}"));
  EXPECT_EQ(line("1 / 0"), "E|13 No exported method");
}

TEST_F(ErrorTest, ArgumentHelpersRaiseWithTheFunctionsNameAndArguments) {
  handle([](const ErrorRef&) { return Value::number(-7); });
  EXPECT_EQ(line("TWICE(\"x\")"), "N|        -7");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->genCode, kErrArg);
  EXPECT_EQ(seen[0]->operation, "TWICE");
  ASSERT_TRUE(seen[0]->hasArgs);
  EXPECT_EQ(seen[0]->args.at(0).asText(), "x");
}

TEST_F(ErrorTest, ErrorObjectMembersAreReadableAndAssignableByAnyCase) {
  auto err = std::make_shared<Error>(kErrOpen, "DBUSEAREA");
  err->osCode = 32;
  err->fileName = "DATA\\DATDECLA.DBF";
  err->canDefault = true;
  rt.declarePublic("oErr", Value::object(err));
  EXPECT_EQ(line("oErr:GenCode"), "N|        21");
  EXPECT_EQ(line("oErr:osCode"), "N|        32");
  EXPECT_EQ(line("oErr:description"), "C|\"Open error\"");
  EXPECT_EQ(line("oErr:CANDEFAULT .AND. !oErr:canRetry"), "L|.T.");
  EXPECT_EQ(line("oErr:fileName"), "C|\"DATA\\x5CDATDECLA.DBF\"");
  line("oErr:subCode := 1001");
  EXPECT_EQ(err->subCode, 1001);
  EXPECT_EQ(err->summary(), "BASE/1001  Open error: DATA\\DATDECLA.DBF");
}

TEST_F(ErrorTest, AProtectedCallStopsBreakButNotQuit) {
  Value why;
  int after = 0;
  EXPECT_FALSE(protectedCall(
      [&] {
        rt.evalText("notThere");
        ++after;
      },
      &why));
  EXPECT_EQ(after, 0);
  ASSERT_NE(asError(why), nullptr);
  EXPECT_EQ(asError(why)->genCode, kErrNoVar);
  EXPECT_TRUE(protectedCall([&] { ++after; }));
  EXPECT_EQ(after, 1);
  EXPECT_THROW(protectedCall([] { throw QuitException{1}; }), QuitException);
}

TEST_F(ErrorTest, BreakLeavesOnlyTheCurrentLine) {
  EXPECT_EQ(line("BREAK(1)"), "E|0 Break");
  EXPECT_EQ(line("1"), "N|         1");
}

// Only Break and Quit cross xBase frames: any other C++ exception is raised
// as a runtime error at the nearest boundary, and the handler sees it.
class ForeignExceptionTest : public ErrorTest {
 protected:
  ForeignExceptionTest() {
    static const FunctionEntry kThrowers[] = {
        {"RESOURCEFAIL", [](Runtime&, Args&) -> Value { throw std::runtime_error("no template DLG_X"); }},
        {"NOMEMORY", [](Runtime&, Args&) -> Value { throw std::bad_alloc(); }},
        {"ODDTHROW", [](Runtime&, Args&) -> Value { throw 7; }},
        {"QUITS", [](Runtime&, Args&) -> Value { throw QuitException{3}; }},
    };
    rt.functions().add(kThrowers);
  }
};

TEST_F(ForeignExceptionTest, AFunctionCallRaisesItAndTakesTheSubstitute) {
  handle([](const ErrorRef&) { return Value::number(40); });
  struct {
    const char* line;
    int genCode;
    const char* description;
    const char* operation;
  } const cases[] = {
      {"RESOURCEFAIL() + 2", 0, "no template DLG_X", "RESOURCEFAIL"},
      {"NOMEMORY() + 2", kErrMem, "Memory error", "NOMEMORY"},
      {"ODDTHROW() + 2", 0, "unknown failure", "ODDTHROW"},
  };
  for (const auto& c : cases) {
    seen.clear();
    EXPECT_EQ(line(c.line), "N|        42") << c.line;
    ASSERT_EQ(seen.size(), 1u) << c.line;
    EXPECT_EQ(seen[0]->genCode, c.genCode) << c.line;
    EXPECT_EQ(seen[0]->description, c.description) << c.line;
    EXPECT_EQ(seen[0]->operation, c.operation) << c.line;
    EXPECT_TRUE(seen[0]->canSubstitute) << c.line;
  }
  // Called from C++ the same way.
  std::vector<Value> none;
  seen.clear();
  EXPECT_EQ(rt.callFunction("ResourceFail", none).asNumber(), 40);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ForeignExceptionTest, WithoutAHandlerOnlyTheLineEnds) {
  EXPECT_EQ(line("RESOURCEFAIL()"), "E|0 no template DLG_X");
  EXPECT_EQ(line("1 + 1"), "N|         2");
}

TEST_F(ForeignExceptionTest, AMethodRaisesItUnderItsMessage) {
  struct Thrower final : Object {
    std::string className() const override { return "THROWER"; }
    Value send(Runtime&, std::string_view, std::vector<Value>&) override { throw std::runtime_error("bitmap missing"); }
  };
  handle([](const ErrorRef&) { return Value::text("ok"); });
  rt.declarePublic("oBtn", Value::object(std::make_shared<Thrower>()));
  EXPECT_EQ(line("oBtn:Refresh()"), "C|\"ok\"");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->operation, "REFRESH");
  EXPECT_EQ(seen[0]->description, "bitmap missing");
}

TEST_F(ForeignExceptionTest, ACodeBlockRaisesItWhereverItRuns) {
  handle([](const ErrorRef&) { return Value::number(5); });
  rt.declarePublic("bFail", Value::block(makeNativeBlock([](Runtime&, std::vector<Value>&) -> Value {
                     throw std::runtime_error("callback failed");
                   })));
  EXPECT_EQ(line("EVAL(bFail) * 2"), "N|        10");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->operation, "EVAL");
  seen.clear();
  EXPECT_EQ(rt.evalBlock(*rt.findVariable("bFail")).asNumber(), 5) << "a block run from C++";
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ForeignExceptionTest, AScriptLineRaisesWhatFailsOutsideAnyCall) {
  // A field read through the seam that throws: no function or block is
  // between it and the line.
  FakeAreas areas;
  FakeTable t;
  t.alias = "CLI";
  t.fields = {{"CODE", FieldInfo{'C', 4, 0}}};
  t.records = {{Value::text("C001")}};
  t.recno = 5;  // past the records: the fake's read throws out_of_range
  areas.open(1, t);
  rt.setWorkAreas(&areas);
  handle([](const ErrorRef&) { return Value::logical(false); });
  std::string out = line("CODE");
  EXPECT_EQ(out.rfind("E|0 ", 0), 0u) << out;
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->operation, "CODE") << "the line is the operation";
  EXPECT_EQ(line("2 + 2"), "N|         4") << "the run goes on";
  rt.setWorkAreas(nullptr);
}

TEST_F(ForeignExceptionTest, QuitAndBreakStillCrossEveryBoundary) {
  handle([](const ErrorRef&) { return Value::number(1); });
  EXPECT_THROW(line("QUITS() + 1"), QuitException);
  EXPECT_THROW(line("EVAL({|| QUITS()})"), QuitException);
  EXPECT_EQ(line("EVAL({|| Break('b')}) + 1"), "E|0 Break");
  EXPECT_TRUE(seen.empty()) << "neither is an error";
}

}  // namespace
}  // namespace xb::testing
