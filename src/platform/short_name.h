// 8.3 short names synthesized by the standard basis-name rules, for hosts that keep none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zefo {

// True when the name already is a valid 8.3 name (1-8 characters, an optional dot and 1-3
// characters, none of them blank or outside the 8.3 character set): it is its own short name.
bool IsShortName(std::string_view name);

// The short names of the entries of one folder, in the order of `names`. Valid 8.3 names
// stay as they are; the others become BASIS~N.EXT, N counting up per basis in sorted name
// order and skipping names already taken in the folder.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& names);

}  // namespace zefo
