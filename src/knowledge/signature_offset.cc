/*
 * Turns a ClamAV offset field into an OffsetSpec once, then turns it into a range of allowed start
 * positions for each object. ParseOffset checks the text against the target type and splits off
 * the float. ResolveOffset works out the range from the object's size, entry point and sections,
 * and returns false when the object lacks what the offset refers to.
 */
#include "knowledge/signature_offset.h"

namespace zefo::knowledge {
namespace {

// Accepts plain unsigned decimal only, with no sign or spaces. At most 18 digits are allowed, so n
// * 10 cannot overflow int64.
bool Decimal(std::string_view s, int64_t* v) {
  if (s.empty() || s.size() > 18) return false;
  int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *v = n;
  return true;
}

}  // namespace

bool ParseOffset(std::string_view text, bool executable, OffsetSpec* out, std::string* error) {
  *out = OffsetSpec{};
  // A "*" leaves the default spec, whose kind is kAny.
  if (text == "*") return true;
  std::string_view base = text;
  const size_t comma = text.find(',');
  // The float is split off first so that the base forms below see only their own text. For
  // example, "EOF-10,5" gives shift 5 and base "EOF-10".
  if (comma != std::string_view::npos) {
    int64_t m;
    if (!Decimal(text.substr(comma + 1), &m) || m > 0xffffffffLL) return *error = "invalid offset float", false;
    out->shift = uint32_t(m);
    out->floating = true;
    base = text.substr(0, comma);
  }
  auto need_exe = [&]() {
    if (!executable) *error = "invalid offset type for this target";
    return executable;
  };
  int64_t v;
  if (base.substr(0, 4) == "EOF-") {
    if (!Decimal(base.substr(4), &v)) return *error = "invalid offset", false;
    out->kind = OffsetKind::kFromEnd, out->n = v;
  } else if (base.substr(0, 3) == "EP+" || base.substr(0, 3) == "EP-") {
    if (!need_exe()) return false;
    if (!Decimal(base.substr(3), &v)) return *error = "invalid offset", false;
    // base[2] is the sign after "EP", so "EP-16" gives n = -16.
    out->kind = OffsetKind::kEntryPoint, out->n = base[2] == '-' ? -v : v;
  } else if (base.substr(0, 3) == "SL+") {
    if (!need_exe()) return false;
    if (!Decimal(base.substr(3), &v)) return *error = "invalid offset", false;
    out->kind = OffsetKind::kLastSection, out->n = v;
  } else if (base.substr(0, 2) == "SE") {
    if (!need_exe()) return false;
    if (!Decimal(base.substr(2), &v) || v > 0xffff) return *error = "invalid offset", false;
    // A whole section is already a range, so a float is refused.
    if (out->floating) return *error = "invalid offset", false;
    out->kind = OffsetKind::kWholeSection, out->section = uint32_t(v);
  } else if (base.size() > 1 && base[0] == 'S') {
    const size_t plus = base.find('+');
    int64_t x;
    // "S2+100" gives section 2 and n 100. The numbers are checked before the target type.
    if (plus == std::string_view::npos || !Decimal(base.substr(1, plus - 1), &x) || x > 0xffff ||
        !Decimal(base.substr(plus + 1), &v)) {
      return *error = "invalid offset", false;
    }
    if (!need_exe()) return false;
    out->kind = OffsetKind::kSection, out->section = uint32_t(x), out->n = v;
  } else {
    if (!Decimal(base, &v)) return *error = "invalid offset", false;
    out->kind = OffsetKind::kAbsolute, out->n = v;
  }
  return true;
}

bool ResolveOffset(const OffsetSpec& spec, const ObjectLayout& layout, uint64_t* lo, uint64_t* hi) {
  int64_t start = 0;
  switch (spec.kind) {
    case OffsetKind::kAny: *lo = 0, *hi = layout.size; return true;
    case OffsetKind::kAbsolute: start = spec.n; break;
    case OffsetKind::kFromEnd:
      // An EOF-n beyond the object's size cannot be met, while EOF-0 starts at the size itself.
      if (uint64_t(spec.n) > layout.size) return false;
      start = int64_t(layout.size) - spec.n;
      break;
    case OffsetKind::kEntryPoint:
      if (layout.entry < 0) return false;
      start = layout.entry + spec.n;
      break;
    case OffsetKind::kSection:
      if (spec.section >= layout.sections.size()) return false;
      start = int64_t(layout.sections[spec.section].offset) + spec.n;
      break;
    case OffsetKind::kWholeSection:
      if (spec.section >= layout.sections.size()) return false;
      *lo = layout.sections[spec.section].offset;
      *hi = *lo + layout.sections[spec.section].size;
      return true;
    case OffsetKind::kLastSection:
      if (layout.sections.empty()) return false;
      start = int64_t(layout.sections.back().offset) + spec.n;
      break;
  }
  // An EP- or other start before the object's first byte cannot be met.
  if (start < 0) return false;
  *lo = uint64_t(start);
  *hi = *lo + spec.shift;
  return true;
}

}  // namespace zefo::knowledge
