/*
 * Reads a 32-bit PE file through the file class's 1-based reads and names it by a fixed chain of
 * checks. ProbePeHeader confirms the MZ and PE signatures and the 32-bit bit, and gives the NT
 * headers' offset. CheckPeFile has ReadPeView read the headers, the section table and the
 * entry-point sample, then returns the first non-empty name of the chain. The little-endian
 * helpers read zero past a buffer's end, so short reads give zero fields.
 */
#include "detection/pe_reader.h"

#include "detection/bytes_text.h"
#include "detection/content_patterns.h"
#include "detection/entry_point_patterns.h"

namespace zefo {
namespace {

// The section table is read directly after this many bytes from the NT headers' offset.
constexpr int32_t kNtHeadersSize = 248;
constexpr int32_t kSectionHeaderSize = 40;
constexpr uint32_t kSectionExecutable = 0x20000000;

uint32_t U32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  // Little-endian: with only 01 02 left at at, the value is 0x0201.
  for (int i = 3; i >= 0; --i) v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
  return v;
}
uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(U32(b, at) & 0xFFFF); }

// Bytes at a 0-based offset, as the file class reads them (short at the end of the file).
int32_t ReadAt(FileAccess& fa, int32_t h, int64_t offset, int32_t length, Bytes* out) {
  out->clear();
  // An offset that does not fit the 1-based int32 position returns -3 without a read, which
  // ReadPeView takes as a start beyond the end.
  if (offset + 1 > INT32_MAX || offset + 1 < INT32_MIN) return -3;
  return fa.VbReadFileB(h, static_cast<int32_t>(offset + 1), length, out);
}

enum class Search { kFound, kMissing, kOverrun };

// Finds needle in data from `from` on. kOverrun when, before any match, the data ends inside
// what could still be a match (the comparison would need bytes past the end).
Search Find(const Bytes& data, size_t from, std::string_view needle, size_t* at) {
  const std::string_view t = AsText(data);
  for (size_t i = from; i < t.size(); ++i) {
    const size_t left = t.size() - i;
    if (left < needle.size()) {
      if (t.substr(i) == needle.substr(0, left)) return Search::kOverrun;
      continue;
    }
    if (t.compare(i, needle.size(), needle) == 0) {
      *at = i;
      return Search::kFound;
    }
  }
  return Search::kMissing;
}

// The Tanatos.M code scan of the last section: 8A 44 05 00 followed later by 30 07.
// False in *ok when the data cannot be read or the scan runs past its end.
bool TanatosCode(FileAccess& fa, int32_t h, const PeSection& last, bool* ok) {
  *ok = false;
  const int64_t size = fa.VbFileLen(h);
  // A last section reaching past the file ends the scan unfinished. A zero raw size reads nothing,
  // and the search below then finds no match.
  if (static_cast<int64_t>(last.raw_offset) + last.raw_size > size) return false;
  Bytes data;
  if (last.raw_size > 0 && ReadAt(fa, h, last.raw_offset, static_cast<int32_t>(last.raw_size), &data) !=
                               static_cast<int32_t>(last.raw_size)) {
    return false;
  }
  size_t from = 0, at = 0;
  // Each hit of the first string starts a search for the second 4 bytes after it. An overrun in
  // either search leaves *ok false. The next first-string search starts one byte on.
  for (;;) {
    Search s = Find(data, from, "\x8A\x44\x05\x00", &at);
    if (s == Search::kOverrun) return false;
    if (s == Search::kMissing) break;
    size_t pair = 0;
    Search t = Find(data, at + 4, "\x30\x07", &pair);
    if (t == Search::kOverrun) return false;
    if (t == Search::kFound) {
      *ok = true;
      return true;
    }
    from = at + 1;
  }
  *ok = true;
  return false;
}

std::string AlmanWindow(FileAccess& fa, int32_t h, const PeSection& last) {
  // Only last sections over 35999 raw bytes are scanned. Raw offset 1000 and size 40000 give a
  // start position of 4136. The read's count is unchecked, so a short read just scans fewer bytes.
  if (last.raw_size <= 35999) return std::string();
  Bytes w;
  const int64_t start = static_cast<int64_t>(last.raw_offset) + last.raw_size - 36864;
  if (start < INT32_MIN || start > INT32_MAX) return std::string();
  fa.VbReadFileB(h, static_cast<int32_t>(start), 12000, &w);
  if (Contains(AsText(w), byte_strings::kAlmanA)) return "Win32/Alman.A";
  if (Contains(AsText(w), byte_strings::kAlmanB1)) return "Win32/Alman.B";
  return std::string();
}

}  // namespace

PeProbe ProbePeHeader(FileAccess& fa, int32_t h) {
  PeProbe p;
  Bytes dos;
  // Any failed step returns the probe with nt_offset 0. The NT offset is the value at byte 60 of
  // the first 64 bytes.
  if (fa.VbReadFileB(h, 1, 64, &dos) < 64 || dos[0] != 'M' || dos[1] != 'Z') return p;
  const int32_t nt = static_cast<int32_t>(U32(dos, 60));
  Bytes sig, header;
  if (ReadAt(fa, h, nt, 4, &sig) < 2 || sig[0] != 'P' || sig[1] != 'E') return p;
  // This read's count is unchecked. U16 reads zero past a short header, which clears the 32-bit
  // bit and rejects the file.
  ReadAt(fa, h, static_cast<int64_t>(nt) + 4, 20, &header);
  const uint16_t characteristics = U16(header, 18);
  if (!(characteristics & kPe32BitMachine)) return p;
  p.nt_offset = nt;
  p.characteristics = characteristics;
  p.is_executable_image = (characteristics & kPeExecutableImage) && !(characteristics & kPeDll);
  return p;
}

PeView ReadPeView(FileAccess& fa, int32_t h, int32_t nt, int32_t sample_length) {
  PeView v;
  Bytes headers;
  ReadAt(fa, h, nt, kNtHeadersSize, &headers);
  // The count is signed, so counts from 0x8000 up come out negative and end the read here.
  v.section_count = static_cast<int16_t>(U16(headers, 6));
  v.entry_point = U32(headers, 40);
  if (v.section_count <= 0) return v;
  v.read = true;
  Bytes table;
  ReadAt(fa, h, static_cast<int64_t>(nt) + kNtHeadersSize, v.section_count * kSectionHeaderSize, &table);
  v.sections.resize(static_cast<size_t>(v.section_count));
  for (int i = 0; i < v.section_count; ++i) {
    PeSection& s = v.sections[static_cast<size_t>(i)];
    const size_t at = static_cast<size_t>(i) * kSectionHeaderSize;
    for (size_t k = 0; k < 8; ++k) s.name.push_back(at + k < table.size() ? static_cast<char>(table[at + k]) : '\0');
    s.virtual_size = U32(table, at + 8);
    s.virtual_address = U32(table, at + 12);
    s.raw_size = U32(table, at + 16);
    s.raw_offset = U32(table, at + 20);
    s.characteristics = U32(table, at + 36);
    const int64_t ep = static_cast<int32_t>(v.entry_point);
    const int64_t va = static_cast<int32_t>(s.virtual_address);
    // The bounds compare as signed 32-bit values. Example: entry point 0x1050 in a section at
    // 0x1000 of size 0x200 with raw offset 0x400 reads the sample at 0x450.
    if (ep >= va && ep < va + static_cast<int32_t>(s.virtual_size)) {
      Bytes sample;
      const int64_t at = static_cast<int64_t>(static_cast<int32_t>(s.raw_offset)) + (ep - va);
      const int32_t r = ReadAt(fa, h, at, sample_length, &sample);
      if (r == -3 || r == -4) v.sample_unreadable = true;  // starts beyond the end, or before the start
      v.entry_point_text = EntryPointText(sample);
    }
  }
  const PeSection& last = v.sections.back();
  v.facts.last_name = LowerText(last.name);
  v.facts.last_flags = Hex(last.characteristics);
  if (v.section_count > 1) {
    const PeSection& prev = v.sections[v.sections.size() - 2];
    v.facts.previous_name = prev.name;
    v.facts.previous_flags = Hex(prev.characteristics);
  }
  v.facts.section_count = v.section_count;
  return v;
}

std::string CheckPeFile(FileAccess& fa, int32_t h, int32_t nt, int32_t sample_length) {
  const PeView v = ReadPeView(fa, h, nt, sample_length);
  if (!v.read || v.sample_unreadable) return std::string();
  std::string name = MatchEntryPointPatterns(v.entry_point_text);
  // Names containing "ficker" are kept only for files strictly between 150000 and 200000 bytes.
  if (Contains(name, "ficker")) {
    const int32_t size = fa.VbFileLen(h);
    if (!(size > 150000 && size < 200000)) name.clear();
  }
  if (!name.empty()) return name;
  if (!(name = CheckSectionHeader(v.facts)).empty()) return name;
  if (!(name = ScanContentPatterns(fa, h)).empty()) return name;
  const PeSection& last = v.sections.back();
  if (StartsWith(v.entry_point_text, ",60") && (last.characteristics & kSectionExecutable)) {
    bool ok = false;
    if (TanatosCode(fa, h, last, &ok)) return "Win32/Tanatos.M";
    // An unfinished scan ends the chain with empty text, so the Alman window is not read.
    if (!ok) return std::string();
  }
  return AlmanWindow(fa, h, last);
}

}  // namespace zefo
