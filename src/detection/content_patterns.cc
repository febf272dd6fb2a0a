#include "detection/content_patterns.h"

#include <deque>

#include "detection/byte_pattern_set.h"
#include "detection/bytes_text.h"

namespace zefo {
namespace byte_strings {
using namespace std::literals;
const std::string_view kAlmanA =
    "\xB5\xED\xA7\xB6\xFD\x14\xDA\xFF\xD7\xD0\xFE\xFF\xFF\xB7\x68\xFE\xFF\xFF\xFF\xFF\xFF\xEF\xA1\xF9\xFF\xFF\xFF\xFF"
    "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x1E\x80"sv;
const std::string_view kAlmanB1 =
    "\x34\x78\xDB\x20\x33\x35\x10\x89\xFA\x50\x43\xA7\xE3\xE0\x6E\x86\xA1\xFA\x74\x01\x82\x74\x28\x5A\x8A\x10\xF0\xA0"
    "\xD0\xF8\x1C\xC8\xD4\xAF\xE9\xFA\xB2\x2F\x81"sv;
const std::string_view kAlmanB2 = "\xA8\xB6\xC1\x58"sv;
const std::string_view kAlmanB3 = "\x8E\x65\xA9\xF3\x9E\x3D\x39\xA8\x6C\xDF\xEC\x6E\xDF\x64\x59\xF4\x6C"sv;
const std::string_view kRich1 = "\x0B\x44\x92\x52\x69\x63\x68\x5F\x0B\x44"sv;
const std::string_view kRich2 = "\x0C\x44\x92\x52\x69\x63\x68\xDF\x0C\x44\x92"sv;
const std::string_view kSysyer = "\x0C\x28\xDA\x49"sv;
const std::string_view kVitro = "\xE0\x68\x74\x6E\x72\x6E\x6F\x67"sv;
const std::string_view kRamnit = "\xD2\x1D\x40\xD2\xE6\xBF\x5C\xD2\x52\x69\x63\x68\xE7\xBF\x5C\xD2"sv;
const std::string_view kTeddy = "\x52\x52\x53\x50\xE8\x94"sv;
const std::string_view kEicar = "X5O!P%@AP"sv;
const std::string_view kService1 = "\xCA\x68\xA1\x37\x54\x1A\xED\x76\x9C\x3F"sv;
const std::string_view kRunOnce = "\x60\xAA\x60\x6F\x4D\xD8\x21\x35\xB7\x3D"sv;
const std::string_view kKsplood = "\x2C\x24\x59\x47\xF8\x46\x23\x47\x8D\x28"sv;
const std::string_view kService2 = "\x78\xB5\x54\x92\x68\xA9\x4C\xFE"sv;
const std::string_view kSpooler = "\xE8\xB3\xB6\xFB\xFF\x89\x45\xF0\x33\xD2"sv;
}  // namespace byte_strings

bool SalityLayout(std::string_view t) {
  auto at = [&](char c, size_t pos) { return t.find(c) == pos - 1; };
  return at('H', 529) && at('w', 541) && at('!', 551) && at('C', 557);
}

namespace {

// The bytes a read of `length` at 1-based `start` gives from a file whose whole content is
// `whole`: nothing when the file is empty, the start lies beyond its end or the length
// exceeds its size; else what is there, up to its end.
std::string_view Window(std::string_view whole, int32_t start, int32_t length) {
  const int64_t size = static_cast<int64_t>(whole.size());
  if (size == 0 || start > size || length > size) return {};
  return whole.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

// The rules of the windows near the start, in their order; a name or empty text.
template <typename WindowFn>
std::string WindowRules(const WindowFn& window) {
  using namespace byte_strings;
  if (Contains(window(1, 70), kAlmanB2)) return "Win32/Alman.B";
  const std::string_view rich = window(70, 176);
  if (Contains(rich, kRich1) || Contains(rich, kRich2)) return "Win32/Oliga";
  if (Contains(window(176, 208), kSysyer)) return "Win32/Sysyer";
  if (Contains(window(496, 540), kVitro)) return "Win32/Vitro";
  if (Contains(window(176, 200), kRamnit)) return "Win32/Ramnit.L";
  const std::string_view late = window(1024, 1040);
  if (Contains(late, kTeddy)) return "Win32/TeddyBear";
  if (Contains(late, kEicar)) return "Heuristic.EICAR-AV";
  return std::string();
}

}  // namespace

std::string ScanContentPatterns(FileAccess& fa, int32_t h) {
  using namespace byte_strings;
  const int32_t size = fa.VbFileLen(h);
  if (size > 0 && size < 1048576) {
    // The whole file, read once: the windows are pieces of it, and the byte strings of the
    // whole are found in one pass, reported in the rules' order.
    Bytes bytes;
    fa.VbReadFileB(h, 1, size, &bytes);
    const std::string_view whole = AsText(bytes);
    std::string name = WindowRules([whole](int32_t start, int32_t length) { return Window(whole, start, length); });
    if (!name.empty()) return name;
    static const BytePatternSet kWholeFile({kAlmanB3, kService1, kRunOnce, kKsplood, kService2, kSpooler});
    static constexpr const char* kNames[] = {"Win32/Alman.B",  "Win32/Service", "Win32/Bumercia",
                                             "Win32/KSplood", "Win32/Service", "Win32/Spooler"};
    const int first = BytePatternSet::First(kWholeFile.Find(whole));
    if (first >= 0) return kNames[first];
    return SalityLayout(whole) ? "Win32/Sality" : std::string();
  }
  std::deque<Bytes> reads;  // the windows' bytes stay where they are while others are read
  auto window = [&](int32_t start, int32_t length) {
    reads.emplace_back();
    fa.VbReadFileB(h, start, length, &reads.back());
    return AsText(reads.back());
  };
  const std::string name = WindowRules(window);
  if (!name.empty() || size <= 0) return name;  // a size that cannot be read: no whole to search
  return SalityLayout(window(1024, 1040)) ? "Win32/Sality" : std::string();
}

}  // namespace zefo
