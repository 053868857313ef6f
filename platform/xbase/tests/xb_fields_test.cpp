// Names against open tables: fields first, aliases, assignment into fields,
// compiled keys that stay right as areas change.
#include "xb/lib.h"
#include "xb_fake_areas.h"
#include "xb_test_util.h"

namespace xb::testing {
namespace {

FakeTable declarants() {
  FakeTable t;
  t.alias = "DatosDecl";
  t.fields = {{"DOC_NUM", {'N', 11, 0}}, {"DIGV", {'C', 1, 0}}, {"MONTO", {'N', 14, 2}}};
  t.records = {{Value::number(860512), Value::text("7"), Value::number(12.5)},
               {Value::number(9001), Value::text(" "), Value::number(-3)}};
  return t;
}

FakeTable params() {
  FakeTable t;
  t.alias = "ParmFor1";
  t.fields = {{"ITEM", {'C', 4, 0}}, {"DIGV", {'C', 3, 0}}};
  t.records = {{Value::text("0001"), Value::text("abc")}};
  return t;
}

class FieldsTest : public XbTest {
 protected:
  FieldsTest() {
    rt.setWorkAreas(&areas);
    areas.open(2, params());
    areas.open(1, declarants());
  }
  FakeAreas areas;
};

TEST_F(FieldsTest, NumericFieldsKeepTheirWidth) {
  EXPECT_EQ(line("DOC_NUM"), "N|     860512");  // N(11,0): 11 positions
  EXPECT_EQ(line("monto"), "N|         12.50");
  EXPECT_EQ(line("DOC_NUM + 1"), "N|    860513") << "arithmetic gives the computed width";
}

TEST_F(FieldsTest, UnqualifiedNamesAreFieldsFirstThenVariables) {
  rt.declarePublic("DIGV", Value::text("variable"));
  rt.declarePublic("cOther", Value::text("x"));
  EXPECT_EQ(line("digv"), "C|\"7\"");
  EXPECT_EQ(line("M->DIGV"), "C|\"variable\"");
  EXPECT_EQ(line("MEMVAR->digv"), "C|\"variable\"");
  EXPECT_EQ(line("cOther"), "C|\"x\"");
  EXPECT_EQ(line("FIELD->DIGV + _FIELD->DIGV"), "C|\"77\"");
  EXPECT_EQ(line("FIELD->cOther"), "E|14 Variable does not exist");
}

TEST_F(FieldsTest, AliasQualifiersReachOtherAreas) {
  EXPECT_EQ(line("ParmFor1->ITEM"), "C|\"0001\"");
  EXPECT_EQ(line("parmfor1->DIGV + DIGV"), "C|\"abc7\"");
  EXPECT_EQ(line("ParmFor1->(ITEM + DIGV)"), "C|\"0001abc\"");
  EXPECT_EQ(areas.current, 1) << "alias->(expr) selects the previous area again";
  EXPECT_EQ(line("(\"PARMFOR1\")->ITEM"), "C|\"0001\"");
  rt.declarePublic("cAlias", Value::text("ParmFor1"));
  EXPECT_EQ(line("&cAlias->ITEM"), "C|\"0001\"");
  EXPECT_EQ(line("(cAlias)->DIGV"), "C|\"abc\"");
  EXPECT_EQ(line("Nowhere->ITEM"), "E|15 Alias does not exist");
  EXPECT_EQ(line("ParmFor1->NOFIELD"), "E|14 Variable does not exist");
  EXPECT_EQ(line("Nowhere->(1)"), "E|15 Alias does not exist");
  EXPECT_EQ(areas.current, 1);
}

TEST_F(FieldsTest, AssignmentsReachFieldsOfAnyArea) {
  line("DIGV := \"9\"");
  line("ParmFor1->ITEM := \"0002\"");
  line("M->DIGV := \"memvar\"");
  line("MONTO += 1");
  EXPECT_EQ(areas.tables[1].records[0][1].asText(), "9");
  EXPECT_EQ(areas.tables[2].records[0][0].asText(), "0002");
  EXPECT_EQ(areas.tables[1].records[0][2].asNumber(), 13.5);
  EXPECT_EQ(line("M->DIGV"), "C|\"memvar\"") << "M-> assigns a variable, not the field";
  EXPECT_EQ(line("DIGV"), "C|\"9\"");
}

TEST_F(FieldsTest, ACompiledKeyFollowsRecordsAreasAndReopenedTables) {
  ExprRef k = rt.compile("DIGV + \"|\"");
  EXPECT_EQ(rt.eval(k).asText(), "7|");
  areas.tables[1].recno = 1;
  EXPECT_EQ(rt.eval(k).asText(), " |");
  int lookups = areas.fieldLookups;
  for (int i = 0; i < 100; ++i) rt.eval(k);
  EXPECT_EQ(areas.fieldLookups, lookups) << "the field position is resolved once";
  areas.selectArea(2);
  EXPECT_EQ(rt.eval(k).asText(), "abc|") << "another area: resolved again";
  areas.close(2);
  FakeTable reopened = params();
  reopened.fields = {{"DIGV", {'C', 2, 0}}, {"ITEM", {'C', 4, 0}}};
  reopened.records = {{Value::text("zz"), Value::text("0003")}};
  areas.open(2, reopened);
  EXPECT_EQ(rt.eval(k).asText(), "zz|") << "same area number, new structure";
}

TEST_F(FieldsTest, ACompiledAssignmentFollowsAreasAndReopenedTables) {
  rt.declarePublic("v", Value::text("1"));
  ExprRef put = rt.compile("DIGV := v");
  rt.eval(put);
  EXPECT_EQ(areas.tables[1].records[0][1].asText(), "1");
  int lookups = areas.fieldLookups;
  for (int i = 0; i < 10; ++i) rt.eval(put);
  EXPECT_EQ(areas.fieldLookups, lookups) << "the field position is resolved once";
  areas.selectArea(2);
  *rt.findVariable("v") = Value::text("2");
  rt.eval(put);
  EXPECT_EQ(areas.tables[2].records[0][1].asText(), "2") << "DIGV is the second field there too";
  EXPECT_EQ(areas.tables[1].records[0][1].asText(), "1");
  FakeTable reopened = params();
  reopened.fields = {{"DIGV", {'C', 2, 0}}, {"ITEM", {'C', 4, 0}}};
  reopened.records = {{Value::text("zz"), Value::text("0003")}};
  areas.close(2);
  areas.open(2, reopened);
  *rt.findVariable("v") = Value::text("3");
  rt.eval(put);
  EXPECT_EQ(areas.tables[2].records[0][0].asText(), "3") << "same area, DIGV now first";
  EXPECT_EQ(areas.tables[2].records[0][1].asText(), "0003");
  areas.selectArea(3);
  rt.eval(put);
  EXPECT_EQ(line("M->DIGV"), "C|\"3\"") << "no table there: the variable";
}

TEST_F(FieldsTest, TheDeclarantKeyIsTwelveCharacters) {
  registerLibrary(rt);
  EXPECT_EQ(line("Str(DOC_NUM) + DIGV"), "C|\"     8605127\"");
  EXPECT_EQ(line("Len(Str(DOC_NUM) + DIGV)"), "N|        12");
}

TEST_F(FieldsTest, NoSelectedAreaFallsBackToVariables) {
  areas.selectArea(0);
  rt.declarePublic("DIGV", Value::text("v"));
  EXPECT_EQ(line("DIGV"), "C|\"v\"");
  EXPECT_EQ(line("FIELD->DIGV"), "E|14 Variable does not exist");
}

}  // namespace
}  // namespace xb::testing
