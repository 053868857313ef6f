// The literal-only reader: data that must never run as code.
#include <gtest/gtest.h>

#include "xb/lines.h"
#include "xb/runtime.h"

namespace xb {
namespace {

std::string show(const Value& v) {
  if (!v.isArray()) return renderValue(v);
  std::string out = "{";
  for (const Value& item : v.items()) out += (out.size() > 1 ? "," : "") + show(item);
  return out + "}";
}

std::string read(std::string_view text) {
  Value v;
  if (!Runtime::parseLiteral(text, v)) return "rejected";
  return show(v);
}

TEST(LiteralTest, AcceptsOnlyTextsNumbersLogicalsArraysAndChrSums) {
  struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\"DOC_NUM\"", "C\t\"DOC_NUM\""},
      {"-3.25", "N\t        -3.25"},
      {".T.", "L\t.T."},
      {"NIL", "U\tNIL"},
      {"CHR(27) + chr(64) + \"x\"", "C\t\"\\x1B@x\""},
      {"{\"A\", 1, {\"B\", 2.5}, {}}", "{C\t\"A\",N\t         1,{C\t\"B\",N\t         2.5},{}}"},
      {"FERASE(\"x\")", "rejected"},
      {"{\"A\", x}", "rejected"},
      {"CHR(27) + 1", "rejected"},
      {"1 + 2", "rejected"},
      {"{1, 2", "rejected"},
      {"CHR(n)", "rejected"},
      {"\"a\" \"b\"", "rejected"},
      {"{|| 1}", "rejected"},
      {"", "rejected"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace xb
