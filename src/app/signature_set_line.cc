/*
 * Builds the one-line summary of a signature set from a SetSummary. It gives the grouped signature
 * count with a singular or plural noun, then the newest database's name, its version when there is
 * one, and its UTC build date when the time converts. A set with no database gives
 * kNoSignatureSetLine.
 */
#include "app/signature_set_line.h"

#include <cstdio>
#include <ctime>

namespace zefo {
namespace {

// 1234567 -> "1,234,567".
std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the number of digits from it to the end is a multiple of
    // three: for "1234567", i=1 and i=4 leave 6 and 3.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string YearMonthDay(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // When the time cannot be converted the result is empty, and SignatureSetLine then leaves out
  // the " of date" part.
  if (!gmtime_r(&t, &tm)) return std::string();
  char b[48];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return b;
}

}  // namespace

std::string SignatureSetLine(const knowledge::SetSummary& s) {
  // Only the database count decides "None loaded"; a database holding zero signatures still gives
  // "0 signatures, ...".
  if (s.databases == 0) return kNoSignatureSetLine;
  std::string line = Grouped(s.signatures) + (s.signatures == 1 ? " signature, " : " signatures, ") + s.newest_name;
  if (!s.newest_version.empty()) line += " " + s.newest_version;
  const std::string date = YearMonthDay(s.newest_seconds);
  if (!date.empty()) line += " of " + date;
  return line;
}

}  // namespace zefo
