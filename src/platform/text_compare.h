// The platform's locale-aware, case-sensitive text comparison, as list views sort with it:
// a word sort in which letters compare alphabetically first (accents and letter case only
// break ties, lower case before upper case), blanks and punctuation sort before digits and
// digits before letters, and hyphens and apostrophes count only when all else is equal.
// Digits compare one by one, as text ("100" before "20"). Text is UTF-8.
#pragma once

#include <string_view>

namespace zefo {

// Negative, 0 or positive as a sorts before, equal to, or after b.
int CompareTextAsPlatform(std::string_view a, std::string_view b);

}  // namespace zefo
