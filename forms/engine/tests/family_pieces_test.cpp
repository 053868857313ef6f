// What the form families share: the years a year field offers and keeps,
// and the answers to the unsaved-changes question.
#include "engine/pending_changes.h"
#include "engine/year_field.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

// yearList(2011, 10) gives ten years counting down from 2011, so the list runs from "2011" to
// "2002"; a typed "2005" is in it and "1999" is not.
TEST(YearField, ALeftYearFieldKeepsItsYearUnlessOneIsChosen) {
  const std::vector<std::string> years = yearList(2011, 10);
  ASSERT_EQ(years.size(), 10u);
  EXPECT_EQ(years.front(), "2011");
  EXPECT_EQ(years.back(), "2002");

  struct Row {
    const char* what;
    std::string typed;
    std::optional<std::string> picked;  // what the list gives when shown
    std::string kept;
    bool listShown;
  };
  const Row rows[] = {
      {"a listed year is taken without the list", "2005", "2003", "2005", false},
      {"an unlisted year shows the list, whose choice is taken", "1999", "2005", "2005", true},
      {"the list closed without a choice keeps the previous year", "1999", std::nullopt, "2009", true},
      {"a blank field is no year either", "    ", std::nullopt, "2009", true},
  };
  for (const Row& r : rows) {
    bool shown = false;
    // "2009" is the year held before leaving; the lambda stands for the shown list, noting that it
    // was shown and returning the row's choice, or nullopt when the list is closed without one.
    const std::string kept = yearOnLeaving(years, r.typed, "2009", [&] {
      shown = true;
      return r.picked;
    });
    EXPECT_EQ(kept, r.kept) << r.what;
    EXPECT_EQ(shown, r.listShown) << r.what;
  }
}

// The question's buttons: 1 (Si) saves, 2 (No) discards, and 3 (Cancelar) or 0 (the question
// closed) keep the form open with its changes.
TEST(PendingChanges, OnlyYesSavesAndOnlyNoLetsTheChangesGo) {
  EXPECT_EQ(pendingAnswer(1), PendingAnswer::Save);
  EXPECT_EQ(pendingAnswer(2), PendingAnswer::Discard);
  EXPECT_EQ(pendingAnswer(3), PendingAnswer::Keep) << "Cancelar";
  EXPECT_EQ(pendingAnswer(0), PendingAnswer::Keep) << "the question closed";
}

}  // namespace
}  // namespace forms
