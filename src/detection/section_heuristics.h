// Names PE files by the names and characteristics of their last two sections, and grades
// a Tanatos suspicion from them (shown by the maintainers' view only).
#pragma once

#include <cstdint>
#include <string>

namespace zefo {

struct SectionFacts {
  std::string last_name;        // 8 characters, zero bytes included, lower case
  std::string last_flags;       // hexadecimal, such as "E0000020"
  std::string previous_name;    // 8 characters as stored; empty with one section
  std::string previous_flags;   // empty with one section
  int section_count = 0;
};

std::string CheckSectionHeader(const SectionFacts& facts);

// "40% Suspect Tanatos", "50% ...", "70% ..." or empty. second_name and last_name are the
// raw 8-byte names; raw_size and virtual_size are the last section's.
std::string TanatosGrade(const std::string& second_name, const std::string& last_name, uint32_t raw_size,
                         uint32_t virtual_size);

}  // namespace zefo
