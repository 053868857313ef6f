// Which return the industry-and-commerce forms show: when a new choice
// reloads, the period texts.
#include "ica/return_choice.h"

#include <gtest/gtest.h>

#include "host/codepage.h"

namespace forms::ica {
namespace {

TEST(ReturnChoice, OnlyARealChangeReloadsAndPendingChangesAskFirst) {
  const ReturnChoice loaded{"2011", "01", "RC", 1};
  struct Row {
    const char* what;
    ReturnChoice chosen;
    bool pending;
    ChoiceStep step;
  };
  const Row rows[] = {
      {"the same choice (a page switch, a year field left unchanged)", loaded, true, ChoiceStep::Nothing},
      {"the same choice, nothing pending", loaded, false, ChoiceStep::Nothing},
      {"another year", {"2010", "01", "RC", 1}, false, ChoiceStep::Reload},
      {"another period", {"2011", "02", "RC", 1}, false, ChoiceStep::Reload},
      {"another return type", {"2010", "07", "RS", 1}, false, ChoiceStep::Reload},
      {"another use option", {"2011", "01", "RC", 3}, false, ChoiceStep::Reload},
      {"another use option with changes pending", {"2011", "01", "RC", 2}, true, ChoiceStep::Ask},
      {"another period with changes pending", {"2011", "", "RC", 1}, true, ChoiceStep::Ask},
  };
  for (const Row& r : rows) EXPECT_EQ(stepFor(loaded, r.chosen, r.pending), r.step) << r.what;
}

TEST(ReturnChoice, PeriodTextsAndCodes) {
  EXPECT_EQ(periodItems().size(), 7u);
  EXPECT_EQ(periodItems().front(), host::cp1252("Seleccione período"));
  EXPECT_EQ(periodCode("03  Mayo-Junio"), "03");
  EXPECT_EQ(periodCode(periodItems().front()), "");
  EXPECT_EQ(periodCode("  "), "");
  EXPECT_EQ(periodItem("06"), "06  Noviembre-Diciembre");
  EXPECT_EQ(periodItem("07"), periodItems().front()) << "RS's period is no item of the list";
  EXPECT_EQ(periodItem(""), periodItems().front());
}

}  // namespace
}  // namespace forms::ica
