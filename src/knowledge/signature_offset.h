// Where a body signature may start: ClamAV's offset forms (*, n, EOF-n, EP+n, EP-n, Sx+n,
// SEx, SL+n, each with an optional ",m" float) parsed once and resolved per object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefo::knowledge {

enum class OffsetKind : uint8_t { kAny = 0, kAbsolute, kFromEnd, kEntryPoint, kSection, kWholeSection, kLastSection };

struct OffsetSpec {
  OffsetKind kind = OffsetKind::kAny;
  int64_t n = 0;       // the distance (signed for EP)
  uint32_t shift = 0;  // the ",m" float
  uint32_t section = 0;
  bool floating = false;
};

// What an object tells about where its parts are.
struct ObjectLayout {
  uint64_t size = 0;
  int64_t entry = -1;  // the entry point as a file offset, -1 when the object has none
  struct Section {
    uint64_t offset, size;
  };
  std::vector<Section> sections;
};

// Parses an offset field. executable: the signature targets PE, ELF or Mach-O (EP and
// section forms are allowed only then). On failure returns false with the reason.
bool ParseOffset(std::string_view text, bool executable, OffsetSpec* out, std::string* error);

// The first and last allowed start for an object; false when the offset cannot be met by it.
bool ResolveOffset(const OffsetSpec& spec, const ObjectLayout& layout, uint64_t* lo, uint64_t* hi);

}  // namespace zefo::knowledge
