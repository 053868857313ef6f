// The error block and how raising sites take its answer.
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
    EXPECT_FALSE(protectedCall([&] { rt.evalText("notThere"); ++after; }, &why));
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

}  // namespace
}  // namespace xb::testing
