/*
 * Names a PE file from the names and flag texts of its last two sections, testing fixed
 * combinations in order; the first match wins. TanatosGrade grades a Tanatos suspicion from two
 * section names and the last section's raw and virtual sizes.
 */
#include "detection/section_heuristics.h"

#include "detection/bytes_text.h"

namespace zefo {

std::string CheckSectionHeader(const SectionFacts& f) {
  const std::string& last = f.last_name;
  // Flags are compared as text, so "e0000020" or a shorter spelling does not match "E0000020".
  if ((Contains(last, "dat") || Contains(last, "text")) && f.last_flags == "E0000020") return "Win32/Sality";
  if (Contains(last, "data") && !StartsWith(f.previous_name, ".") && f.last_flags == "40000040" &&
      f.previous_flags == f.last_flags) {
    return "Win32/Mabezat";
  }
  const bool appended = !StartsWith(last, ".") &&
                        (Contains(f.previous_name, "data") || Contains(f.previous_name, "rsrc")) &&
                        EndsWith(f.previous_flags, "60") && f.last_flags == "E0000060";
  if (appended || (Contains(last, "reloc") && f.last_flags == "E2000060")) return "Win32/Virut";
  if (Contains(last, "idata") && f.last_flags == "E00000E0") return "Wuttara.Variant";
  return std::string();
}

std::string TanatosGrade(const std::string& second_name, const std::string& last_name, uint32_t raw_size,
                         uint32_t virtual_size) {
  // A name is cut at its first zero byte and loses one leading dot, e.g. ".text\0\0\0" becomes
  // "text".
  auto clean = [](const std::string& n) {
    std::string s = n.substr(0, n.find('\0'));
    if (!s.empty() && s[0] == '.') s.erase(0, 1);
    return s;
  };
  const std::string a = clean(second_name), b = clean(last_name);
  const bool same_size = virtual_size == raw_size;
  // The names match when the second's name equals the last's without its first character, e.g.
  // "abc" and "xabc".
  const bool same_name = !b.empty() && a == b.substr(1);
  const uint32_t r = raw_size;
  if (same_size && same_name) {
    if (r < 10001) return std::string();
    if (r < 20001) return "40% Suspect Tanatos";
    if (r < 60001) return "50% Suspect Tanatos";
    return "70% Suspect Tanatos";
  }
  // With sizes and names both differing, raw 30000 gives 40%. With exactly one of them differing,
  // 10001 to 60000 gives 40% and more gives 50%.
  if (!same_size && !same_name) return r >= 20001 ? "40% Suspect Tanatos" : std::string();
  if (r > 60000) return "50% Suspect Tanatos";
  if (r > 10000) return "40% Suspect Tanatos";
  return std::string();
}

}  // namespace zefo
