// The year fields of the forms that choose a return by year (forms 4, 5, 7
// and 8): the years offered and the year a field keeps when left.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace forms {

// The years a year field offers, newest first: `count` years from `newest`.
std::vector<std::string> yearList(int newest, int count);

// Leaving a year field that holds `typed`: the year it keeps. A year in
// the list is taken as it is; else `pick` shows the list and gives the year
// chosen, or nothing when the list was closed without a choice, and the
// field then keeps `previous`.
std::string yearOnLeaving(const std::vector<std::string>& list, const std::string& typed, const std::string& previous,
                          const std::function<std::optional<std::string>()>& pick);

}  // namespace forms
