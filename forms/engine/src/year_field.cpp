/*
 * yearList counts down from newest: (2011, 3) gives 2011, 2010, 2009. yearOnLeaving keeps a typed
 * year that is in the list; otherwise it asks pick, and falls back to previous when nothing is
 * picked.
 */
#include "engine/year_field.h"

#include <algorithm>

namespace forms {

std::vector<std::string> yearList(int newest, int count) {
  std::vector<std::string> years;
  for (int i = 0; i < count; ++i) years.push_back(std::to_string(newest - i));
  return years;
}

std::string yearOnLeaving(const std::vector<std::string>& list, const std::string& typed, const std::string& previous,
                          const std::function<std::optional<std::string>()>& pick) {
  if (std::find(list.begin(), list.end(), typed) != list.end()) return typed;
  std::optional<std::string> picked = pick();
  return picked ? *picked : previous;
}

}  // namespace forms
