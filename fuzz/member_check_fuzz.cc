// Arbitrary bytes as an archive member; the first byte picks the member's name.
#include "detection/member_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"a.exe", "b.inf", "c.lnk", "d.bat", "e.vbs", "f.html", "g.db", "h"};
  if (size == 0) return 0;
  zefo::Bytes member(data + 1, data + size);
  zefo::ArchiveMemberVerdict(member, static_cast<int32_t>(member.size()), kNames[data[0] % 8], nullptr);
  return 0;
}
