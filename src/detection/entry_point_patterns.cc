/*
 * Matches a file's entry-point bytes, written as comma-separated hexadecimal text, against a fixed
 * table of named patterns. EntryPointText builds that text. MatchEntryPointPatterns walks the
 * table in order and applies each row's rule: a prefix test, a substring test, or a wildcard
 * search. In the wildcard search, WildcardSearch finds the pattern's text before its first "XX",
 * and PatternScore compares from there piece by piece.
 */
#include "detection/entry_point_patterns.h"

#include <cmath>
#include <vector>

#include "detection/bytes_text.h"

namespace zefo {
namespace {

// How a row's pattern is tested against the text; the switch in MatchEntryPointPatterns gives each
// rule its test.
enum class Rule { kPrefix, kWildcard, kWildcardFirst30, kSubstring };

struct PatternRow {
  const char* pattern;
  const char* name;
  Rule rule;
};

// Rows are tried top to bottom and the first match wins, so an earlier row takes precedence over a
// later one that also matches.
constexpr PatternRow kEntryPointPatternTable[] = {
    {",53,83,EC,44,B8,23,10,40,0,B9,0,0,0,0", "Win32/Mabezat.A", Rule::kPrefix},
    {"60,E8,XX,XX,XX,XX,33,C9,8B,2C,24,90,81,XX,XX,XX,XX,XX,81", "Win32/Sality.A", Rule::kWildcard},
    {"60,E8,E6,19,0,0,8B,XX,XX,XX,E8,XX,XX,XX,XX,61,68", "Chirb@mm", Rule::kWildcard},
    {"52,60,B9,XX,XX,XX,XX,E8,0,0,0,0,5F,4F,66", "Win32/Gaelicum.A", Rule::kWildcard},
    {"53,60,83,XX,XX,54,5B,53,E8,XX,XX,XX,XX,33,XX,E8", "Win32/Downloader.NAE", Rule::kWildcard},
    {",55,8B,EC,6A,FF,68,XX,40,40,0,68,XX,XX,40,0,64,A1,0,0,0,0,50,64,89,25,0,0,0,0,83,EC,58,53,56,57,89,65,E8,FF,15",
     "Lyzapo", Rule::kWildcard},
    {",55,8B,EC,53,8B,5D,8,56,8B,75,C,57,8B,7D,10,85,F6,75,9,83,3D,XX,XX,1,10,0,EB,26,83,FE,1,74,5,83,FE,2,75,22,A1,XX",
     "Conficker", Rule::kWildcard},
    {"60,E8,XX,0,0,0,8D,BD,0,10,40,0,68,XX,XX", "Win32/Sality", Rule::kWildcard},
    {"55,8B,EC,83,EC,XX,81,65,XX,0,0,0,0", "Win32/WaterMark", Rule::kWildcard},
    {"BB,XX,XX,XX,XX,93,E9", "Win32/Mabezat", Rule::kWildcardFirst30},
    {"60,E8,XX,XX,XX,XX,61,E9", "Win32/Expiro", Rule::kWildcardFirst30},
    {",60,E8,0,0,0,0,5D,8B,C5,81,ED,A8,A6,1,20,2B,85,F,AE,1,20,89,85,B,AE,1,20,B0,0,86,85,40,B0,1,20,3C,1,F,85,BC",
     "Win32/RamNit", Rule::kSubstring},
    {",E9,25,E4,FF,FF,0,0,0,2A,EB,45,7E,1E,9C,E,0,0,0,0,0,0,0,0,0,3E,9C,E,0,2E,9C,E,0,26,9C,E", "RontokBro",
     Rule::kSubstring},
    {",80,7C,24,8,1,F,85,C2,1,0,0,60,BE,0,60,0,10,8D,BE,0,B0,FF,FF", "Conficker.G", Rule::kSubstring},
    {",68,34,C4,40,0,E8,F0,FF,FF,FF,0,0,0,0,0,0,30,0,0,0,38,0,0,0,0,0,0,0,96,A2,51,D0,75,75,D2,11,82,60,44,45", "AMG",
     Rule::kSubstring},
    {",55,8B,EC,53,8B,5D,8,56,8B,75,C,57,8B,7D,10,85,F6,75,9,83,3D,54,8,1,10,0,EB,26,83,FE,1,74,5,83,FE,2,75,22,A1,68",
     "Fanny", Rule::kSubstring},
};

// The comma-separated piece of s that starts at *at, moving *at past its comma, or to npos
// after the last piece.
std::string_view NextPiece(std::string_view s, size_t* at) {
  const size_t comma = s.find(',', *at);
  const std::string_view piece = s.substr(*at, comma == std::string_view::npos ? std::string_view::npos : comma - *at);
  *at = comma == std::string_view::npos ? std::string_view::npos : comma + 1;
  return piece;
}

}  // namespace

std::string EntryPointText(const Bytes& sample) {
  std::string text;
  // Each byte adds a comma and one or two hex digits, so three characters per byte is the most the
  // text can need.
  text.reserve(sample.size() * 3);
  for (uint8_t b : sample) text += "," + Hex(b);
  return text;
}

int PatternScore(std::string_view candidate, std::string_view pattern) {
  // Patterns longer than 255 characters always score 0.
  if (pattern.size() > 255) return 0;
  // The pieces of both side by side, without splitting either into a table: a candidate
  // with fewer pieces than the pattern scores 0.
  const std::string_view c = candidate.substr(0, pattern.size());
  size_t p_at = 0, c_at = 0, pieces = 0, count = 0;
  while (p_at != std::string_view::npos) {
    // Reached when the candidate runs out of pieces before the pattern does.
    if (c_at == std::string_view::npos) return 0;
    const std::string_view want = NextPiece(pattern, &p_at), got = NextPiece(c, &c_at);
    ++pieces;
    // A piece counts when the pattern has "XX" there or both pieces are equal; empty pieces from a
    // leading comma are equal to each other.
    count += want == "XX" || got == want;
  }
  // Rounded to the nearest whole percent: 2 of 3 pieces gives 66.67, which becomes 67.
  return static_cast<int>(std::lround(static_cast<double>(count) / static_cast<double>(pieces) * 100.0));
}

bool WildcardSearch(std::string_view text, std::string_view pattern) {
  // With no "XX" in the pattern, find gives npos and the anchor is the whole pattern.
  const std::string_view anchor = pattern.substr(0, pattern.find("XX"));
  for (;;) {
    const size_t at = text.find(anchor);
    if (at == std::string_view::npos) return false;
    if (PatternScore(text.substr(at), pattern) == 100) return true;
    // Each retry starts 3 characters past the last anchor found, so find returns only anchors that
    // start later; the loop ends when nothing is left.
    if (at + 3 >= text.size()) return false;
    text.remove_prefix(at + 3);
  }
}

std::string MatchEntryPointPatterns(std::string_view text) {
  for (const PatternRow& row : kEntryPointPatternTable) {
    bool match = false;
    switch (row.rule) {
      case Rule::kPrefix: match = StartsWith(text, row.pattern); break;
      case Rule::kWildcard: match = WildcardSearch(text, row.pattern); break;
      // In text from EntryPointText, 30 characters hold 10 to 15 bytes; a pattern needing more
      // pieces than those 30 characters hold scores 0.
      case Rule::kWildcardFirst30: match = WildcardSearch(text.substr(0, 30), row.pattern); break;
      case Rule::kSubstring: match = Contains(text, row.pattern); break;
    }
    if (match) return row.name;
  }
  // Empty when no row matches.
  return std::string();
}

}  // namespace zefo
