// The logical expression of an .ldb signature: sub-signature indices joined by & and |
// (grouping to the right without parentheses), blocks in parentheses, and counts =X, >X, <X
// with an optional ",Y" of distinct sub-signatures. Parsed from its text both when the set
// is loaded (to check it) and when it is evaluated (the text is what the index keeps).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zefo::knowledge {

// Checks the text; *highest is the largest index used. False with the reason otherwise.
bool CheckExpression(std::string_view text, int* highest, std::string* error);

// Evaluates the text over counts[i] = matches of sub-signature i (n entries).
bool EvaluateExpression(std::string_view text, const uint32_t* counts, int n);

}  // namespace zefo::knowledge
