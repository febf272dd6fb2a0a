// The entry-point pattern table and its matching rules (prefix, wildcard, wildcard in the
// first 30 characters, substring) over entry-point texts such as ",60,E8,0,0,0,0,5D".
#pragma once

#include <string>
#include <string_view>

#include "core/file_access.h"

namespace zefo {

// ",XX,YY,..." for the sample bytes: upper-case hexadecimal, no leading zeros.
std::string EntryPointText(const Bytes& sample);

// Score (0 to 100) of a candidate text against a pattern whose "XX" pieces match anything.
int PatternScore(std::string_view candidate, std::string_view pattern);
// Whether the wildcard search finds the pattern in the text with a score of 100.
bool WildcardSearch(std::string_view text, std::string_view pattern);

// Name of the first table row that matches the entry-point text, or empty text.
std::string MatchEntryPointPatterns(std::string_view entry_point_text);

}  // namespace zefo
