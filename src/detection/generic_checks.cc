#include "detection/generic_checks.h"

#include "core/file_helpers.h"
#include "core/path_text.h"
#include "detection/bytes_text.h"

namespace zefo {

std::string CheckMalwareGen(FileAccess& fa, const std::string& path, int32_t handle, int32_t size) {
  if (!ExtensionInList(path, "EXE DLL EML")) return std::string();
  const std::string text = UpperWithoutZeros(AsText(ReadHeadAndTail(fa, handle, size)));
  if (StartsWith(text, "MSCF") && Contains(text, "MSFT")) return "Win32:Malware-Gen";
  if (StartsWith(text, "HE") && Contains(text, "IMISSYOU")) return "Malware.Gen";
  return std::string();
}

std::string CheckFileName(FileAccess& fa, const std::string& path, const std::string& size_text) {
  const std::string p = UpperText(path);
  if (!EndsWith(p, "VMX")) return std::string();
  if (!StartsWith(ReadFileText(fa, path), "MZ")) return std::string();
  const long long size = size_text.empty() ? 0 : std::stoll(size_text);
  if (size <= 150000) return std::string();
  if (Contains(p, "JWGKVSQ")) return "Conficker.Variants[Wrm]";
  if (Contains(p, "JWG")) return "Conficker.Variants[Trj]";
  if (Contains(p, "KVSQ")) return "Wuttara.Variant";
  return std::string();
}

}  // namespace zefo
