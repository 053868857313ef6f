// The property and vehicle records' rules: return matching, code tables and
// the data a save needs.
#include "property_vehicle/record_rules.h"

#include <gtest/gtest.h>

#include <map>

#include "host/codepage.h"
#include "xb/value.h"

namespace propveh {
namespace {

using xb::Value;

// Leading and trailing blanks on either side are ignored, and the remainder must match whole: a
// stored "123456" never matches "123" and a stored "ABC12" never matches "ABC123". An empty stored
// value matches only a blank subject.
TEST(ReturnMatching, TheWholeRegistrationNumberOrPlateIsCompared) {
  struct Case {
    const char* stored;
    const char* subject;
    bool same;
  } const cases[] = {
      {"123456      ", "123", false},
      {"123         ", "123456", false},
      {"123         ", "123", true},
      {"ABC123", " ABC123 ", true},
      {"ABC12", "ABC123", false},
      {"", "ABC", false},
      {"   ", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(sameSubject(c.stored, c.subject), c.same) << c.stored << "|" << c.subject;
}

// The year must match whole. A key with option 0 accepts any stored option; otherwise a stored 0
// counts as option 1 through useOption, so key option 1 matches a stored 0 and key option 2 does
// not.
TEST(ReturnMatching, YearAndUseOption) {
  const ReturnKey any{"123", "2011", 0};
  EXPECT_TRUE(returnMatches(any, "123         ", "2011", 2));
  EXPECT_FALSE(returnMatches(any, "123456      ", "2011", 1));
  EXPECT_FALSE(returnMatches(any, "123         ", "2010", 1));
  EXPECT_FALSE(returnMatches(any, "123         ", "201", 1));
  const ReturnKey second{"123", "2011", 2};
  EXPECT_TRUE(returnMatches(second, "123", "2011", 2));
  EXPECT_FALSE(returnMatches(second, "123", "2011", 1));
  EXPECT_TRUE(returnMatches({"123", "2011", 1}, "123", "2011", 0)) << "a stored 0 is option 1";
  EXPECT_FALSE(returnMatches(second, "123", "2011", 0));
  EXPECT_EQ(useOption(0), 1);
  EXPECT_EQ(useOption(3), 3);
}

// Unknown input falls back to a default in every direction: standing code "1" or text
// "Propietario", class code "1" or text "AUTOMOVIL", owner kind 1 ("N"), and choice 1 ("1").
// Accented texts are compared in cp1252.
TEST(RecordCodes, TextsAndCodesBothWays) {
  EXPECT_EQ(standingCode("Poseedor"), "2");
  EXPECT_EQ(standingCode(host::cp1252("Sucesión")), "5");
  EXPECT_EQ(standingCode("nada"), "1");
  EXPECT_EQ(standingText("4"), host::cp1252("Patrimonio Autónomo"));
  for (const char* other : {"", "0", "7", "12"}) EXPECT_EQ(standingText(other), "Propietario") << other;

  EXPECT_EQ(classCode("PASAJEROS"), "3");
  EXPECT_EQ(classCode(""), "1");
  EXPECT_EQ(classText("3"), "PASAJEROS");
  EXPECT_EQ(classText(""), "AUTOMOVIL");
  EXPECT_EQ(classText("5"), "AUTOMOVIL");

  EXPECT_EQ(ownerKindOf("J"), 2);
  EXPECT_EQ(ownerKindOf("N"), 1);
  EXPECT_EQ(ownerKindOf(""), 1);
  EXPECT_EQ(ownerKindCode(2), "J");
  EXPECT_EQ(ownerKindCode(1), "N");
  EXPECT_EQ(ownerKindCode(0), "N");
  EXPECT_EQ(choiceOf("2"), 2);
  EXPECT_EQ(choiceOf("x"), 1);
  EXPECT_EQ(choiceCode(2), "2");
  EXPECT_EQ(choiceCode(7), "1");
  EXPECT_EQ(documentTypes().front(), "CC");
}

// firstMissing returns the name of the first required field that is empty or all blanks, or ""
// when none is. With both MATINM and NOMBREFORM blank, NOMBREFORM is reported, so it is checked
// first. An AREATERR of 0 counts as missing.
TEST(RecordSave, TheFirstMissingRequiredField) {
  std::map<std::string, Value> property = {
      {"NOMBREFORM", Value::text("PEREZ  JUAN ")},
      {"MATINM", Value::text("050N12345")},
      {"ESTRT", Value::text("3")},
      {"DIRECC", Value::text("CALLE 1")},
      {"AREATERR", Value::number(120.5)},
      {"AREACONS", Value::number(0)},
      {"DEST", Value::number(1)},
      {"DOC_NUM", Value::number(79123456)},
      {"DIRNOTIF", Value::text("CALLE 2")},
      {"CODMUNIC", Value::text("11001")},
      {"NOMBRE_F", Value::text("PEREZ JUAN")},
      {"DOC_NUMF", Value::number(79123456)},
  };
  // An absent field reads as a default Value, which stands for a field the record does not have.
  auto get = [&property](const std::string& f) { return property.count(f) ? property.at(f) : Value(); };
  // A built area of 0 is allowed.
  EXPECT_EQ(firstMissing(Subject::Property, get), "");
  property["AREATERR"] = Value::number(0);
  EXPECT_EQ(firstMissing(Subject::Property, get), "AREATERR");
  property["AREATERR"] = Value::number(1);
  property["MATINM"] = Value::text("            ");
  EXPECT_EQ(firstMissing(Subject::Property, get), "MATINM");
  property["NOMBREFORM"] = Value::text("  ");
  EXPECT_EQ(firstMissing(Subject::Property, get), "NOMBREFORM");

  // A vehicle needs its plate, model and brand; a missing field has no value.
  std::map<std::string, Value> vehicle;
  // Filling every required field with "X" makes the erased GRUPO2 the only missing one.
  for (const std::string& f : requiredFields(Subject::Vehicle)) vehicle[f] = Value::text("X");
  auto getv = [&vehicle](const std::string& f) { return vehicle.count(f) ? vehicle.at(f) : Value(); };
  EXPECT_EQ(firstMissing(Subject::Vehicle, getv), "");
  vehicle.erase("GRUPO2");
  EXPECT_EQ(firstMissing(Subject::Vehicle, getv), "GRUPO2");
}

}  // namespace
}  // namespace propveh
