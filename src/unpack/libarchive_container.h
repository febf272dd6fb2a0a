// The archives and compressed streams libarchive reads: tar, cpio, 7z, RAR 4 and 5, ZIP,
// CAB, ISO 9660, ar, RPM, XAR, LHA; gzip, bzip2, xz, lzma, zstd, lz4 and compress as
// streams of one object (a .tar.gz hands out its tar, which is opened again).
#pragma once

#include "unpack/container.h"

namespace zefo {

class LibarchiveContainer : public Container {
 public:
  const char* name() const override { return "libarchive"; }
  bool is_archive() const override { return true; }
  bool Recognise(std::string_view head, const ScanObject& object) const override;
  void Open(const ScanObject& object, StageContext& context) const override;
};

// The detection an encrypted object of this archive format is with the alert for encrypted
// archives ("Heuristics.Encrypted.Zip", ...).
std::string EncryptedAlertName(const char* format);

}  // namespace zefo
