// Arbitrary bytes as a file through the PE probe, the PE check chain and the icon check.
#include "detection/icon_check.h"
#include "detection/pe_reader.h"
#include "platform/fake/fake_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::FakeFileSystem fs;
  fs.PutFile("C:\\f.exe", std::string(reinterpret_cast<const char*>(data), size));
  zefo::FileAccess fa(&fs);
  const int32_t h = fa.VbOpenFile("C:\\f.exe", 1, 4);
  const zefo::PeProbe probe = zefo::ProbePeHeader(fa, h);
  if (probe.nt_offset >= 64) zefo::CheckPeFile(fa, h, probe.nt_offset, 40);
  zefo::IconFingerprint(fa, h);
  fa.VbCloseFile(h);
  return 0;
}
