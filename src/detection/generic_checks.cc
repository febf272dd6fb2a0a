#include "detection/generic_checks.h"

#include <algorithm>

#include "core/file_helpers.h"
#include "core/path_text.h"
#include "detection/bytes_text.h"

namespace zefo {
namespace {

constexpr int32_t kStartProbeBytes = 64;

}  // namespace

std::string CheckMalwareGen(FileAccess& fa, const std::string& path, int32_t handle, int32_t size) {
  if (!ExtensionInList(path, "EXE DLL EML")) return std::string();
  // Both rules ask first how the text begins: its first characters decide whether the whole
  // text is needed (an executable starting "MZ" never needs it). They are nearly always among
  // the file's first bytes.
  Bytes first;
  fa.VbReadFileB(handle, 1, std::min(size, kStartProbeBytes), &first);
  const std::string start = UpperWithoutZeros(AsText(first), 4);
  // Whether the known start of the text agrees with how a rule's text must begin.
  auto may_start = [&start](std::string_view with) {
    const size_t n = std::min(start.size(), with.size());
    return start.compare(0, n, with.substr(0, n)) == 0;
  };
  if (!may_start("MSCF") && !may_start("HE")) return std::string();
  const Bytes content = ReadHeadAndTail(fa, handle, size);
  const std::string text = UpperWithoutZeros(AsText(content));
  const bool cabinet = StartsWith(text, "MSCF"), he = StartsWith(text, "HE");
  if (cabinet && Contains(text, "MSFT")) return "Win32:Malware-Gen";
  if (he && Contains(text, "IMISSYOU")) return "Malware.Gen";
  return std::string();
}

std::string CheckFileName(FileAccess& fa, const std::string& path, int32_t handle, const std::string& size_text) {
  const std::string p = UpperText(path);
  if (!EndsWith(p, "VMX")) return std::string();
  if (!StartsWith(ReadHandleText(fa, handle), "MZ")) return std::string();
  const long long size = size_text.empty() ? 0 : std::stoll(size_text);
  if (size <= 150000) return std::string();
  if (Contains(p, "JWGKVSQ")) return "Conficker.Variants[Wrm]";
  if (Contains(p, "JWG")) return "Conficker.Variants[Trj]";
  if (Contains(p, "KVSQ")) return "Wuttara.Variant";
  return std::string();
}

}  // namespace zefo
