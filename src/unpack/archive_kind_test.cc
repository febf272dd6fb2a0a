/*
 * Checks ArchiveKindOf against a built head for each kind plus near misses, and checks the naming
 * helpers against sample names and gzip headers.
 */
#include "unpack/archive_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace zefo {
namespace {

// A minimal header that ArchiveKindOf accepts through the "ustar" magic at offset 257, so its
// checksum field is never read.
std::string Tar(const std::string& name) {
  std::string h(512, '\0');
  h.replace(0, name.size(), name);
  h.replace(124, 11, "00000000005");
  h.replace(257, 5, "ustar");
  return h;
}

TEST(ArchiveKindTest, KindsAreToldByTheirLeadingBytes) {
  struct Case {
    std::string head;
    ArchiveKind kind;
  };
  // The volume mark is looked for at offset 0x8001, so the ISO case needs a buffer reaching past
  // it; 0x8010 bytes cover the five mark bytes.
  std::string iso(0x8010, '\0');
  iso.replace(0x8001, 5, "CD001");
  const Case cases[] = {
      {"\x1F\x8B\x08\x00", ArchiveKind::kGzip},
      {"BZh91AY&SY", ArchiveKind::kBzip2},
      {std::string("\xFD" "7zXZ\0\0", 7), ArchiveKind::kXz},
      {"\x28\xB5\x2F\xFD", ArchiveKind::kZstd},
      {"\x04\x22\x4D\x18", ArchiveKind::kLz4},
      {"\x1F\x9D\x90", ArchiveKind::kCompress},
      {std::string("\x5D\0\0\x80\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 13), ArchiveKind::kLzma},
      {"7z\xBC\xAF\x27\x1C\0\x04", ArchiveKind::k7z},
      {std::string("Rar!\x1A\x07\x00", 7), ArchiveKind::kRar},
      {std::string("Rar!\x1A\x07\x01\x00", 8), ArchiveKind::kRar5},
      {"PK\x03\x04", ArchiveKind::kZip},
      {std::string("MSCF\0\0\0\0", 8), ArchiveKind::kCab},
      {"!<arch>\ndebian-binary", ArchiveKind::kAr},
      {"\xED\xAB\xEE\xDB", ArchiveKind::kRpm},
      {"xar!", ArchiveKind::kXar},
      {"070701000000", ArchiveKind::kCpio},
      {"\xC7\x71\x00", ArchiveKind::kCpio},
      {"\x71\xC7\x00", ArchiveKind::kCpio},
      {"SZDD\x88\xF0\x27\x33", ArchiveKind::kSzdd},
      {"KWAJ\x88\xF0\x27\xD1", ArchiveKind::kKwaj},
      {std::string("ITSF\x03\0\0\0", 8), ArchiveKind::kChm},
      {"hsqs", ArchiveKind::kSquashfs},
      {std::string("\x7F" "ELF\x02\x01\x01\0AI\x02", 11), ArchiveKind::kAppImage},
      {Tar("bin/x"), ArchiveKind::kTar},
      {iso, ArchiveKind::kIso},
      {std::string("\x25\x00-lh5-", 7) + std::string(20, '\x01'), ArchiveKind::kLha},
      // Near misses.
      {"\x7F" "ELF\x02\x01\x01\0\0\0", ArchiveKind::kNone},
      {"PK\x01\x02", ArchiveKind::kNone},
      {"BZh0", ArchiveKind::kNone},
      {std::string(512, 'a'), ArchiveKind::kNone},
      {"", ArchiveKind::kNone},
  };
  // The expected kind's name is printed on failure, so a failing row can be told apart.
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiveKindOf(c.head), c.kind) << ArchiveKindName(c.kind);
  }
}

TEST(ArchiveKindTest, AStreamsContentIsNamedAfterItsStoredNameOrItsOwn) {
  EXPECT_EQ(DecompressedName("a.tar.gz", ArchiveKind::kGzip), "a.tar");
  EXPECT_EQ(DecompressedName("A.TGZ", ArchiveKind::kGzip), "A.tar");
  EXPECT_EQ(DecompressedName("clam.exe.bz2", ArchiveKind::kBzip2), "clam.exe");
  EXPECT_EQ(DecompressedName("x.tzst", ArchiveKind::kZstd), "x.tar");
  EXPECT_EQ(DecompressedName("x.Z", ArchiveKind::kCompress), "x");
  EXPECT_EQ(DecompressedName("noext", ArchiveKind::kXz), "noext.out");
  EXPECT_EQ(DecompressedName("", ArchiveKind::kXz), "xz.out");
  // 28 bytes: the 10-byte header with flag 0x08 set, the 13-byte name, its NUL and "rest". Only
  // the last path part comes back.
  const std::string named("\x1F\x8B\x08\x08\0\0\0\0\0\x03" "dir/inner.tar\0rest", 28);
  EXPECT_EQ(GzipStoredName(named), "inner.tar");
  // Flags are zero, so there is no stored name and the result is empty.
  EXPECT_EQ(GzipStoredName(std::string("\x1F\x8B\x08\x00\0\0\0\0\0\x03", 10)), "");
  // The name flag is set but no NUL comes before the end, so the result is empty rather than a
  // partial name.
  EXPECT_EQ(GzipStoredName(std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03noend", 15)), "");
}

}  // namespace
}  // namespace zefo
