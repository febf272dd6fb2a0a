// Reads just enough of a 32-bit PE file for the PE checks: the probe that finds the NT
// headers, and the PE check chain (entry-point patterns, section table, content byte
// strings, the Tanatos.M code scan, the Alman window). Every read is bounded by the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "detection/section_heuristics.h"

namespace zefo {

// File characteristics bits.
constexpr uint16_t kPeExecutableImage = 0x0002, kPe32BitMachine = 0x0100, kPeDll = 0x2000;

struct PeProbe {
  int32_t nt_offset = 0;            // NT headers of a 32-bit PE file, 0 when not one
  bool is_executable_image = false;  // executable-image bit set and DLL bit clear
  uint16_t characteristics = 0;
};

PeProbe ProbePeHeader(FileAccess& fa, int32_t handle);

struct PeSection {
  std::string name;  // 8 characters, zero bytes included
  uint32_t virtual_size = 0, virtual_address = 0, raw_size = 0, raw_offset = 0, characteristics = 0;
};

// What the PE check chain sees of a file (for the maintainers' view and the chain itself).
struct PeView {
  bool read = false;        // false: the NT headers hold no sections, nothing more was read
  int16_t section_count = 0;
  uint32_t entry_point = 0;
  std::vector<PeSection> sections;
  std::string entry_point_text;  // empty when no section holds the entry point
  bool sample_unreadable = false;  // the sample starts beyond the end of the file
  SectionFacts facts;
};

// Reads the NT headers, the section table and the entry-point sample of sample_length bytes.
PeView ReadPeView(FileAccess& fa, int32_t handle, int32_t nt_offset, int32_t sample_length);

// The PE check chain: a detection name or empty text.
std::string CheckPeFile(FileAccess& fa, int32_t handle, int32_t nt_offset, int32_t sample_length);

}  // namespace zefo
