// Tells an archive or a compressed stream by its leading bytes, never by its name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zefo {

// How many leading bytes the kinds are told from: an ISO 9660 image's volume descriptor
// sits at 32 KiB.
constexpr size_t kArchiveHeadBytes = 0x8000 + 2048;

enum class ArchiveKind {
  kNone,
  // Archives that libarchive reads.
  kTar, kCpio, k7z, kRar, kRar5, kZip, kCab, kIso, kAr, kRpm, kXar, kLha,
  // Compressed streams of one object (libarchive's filters).
  kGzip, kBzip2, kXz, kLzma, kZstd, kLz4, kCompress,
  // libmspack.
  kSzdd, kKwaj, kChm,
  // libsquashfs: a bare image, or an AppImage (an ELF with the image after it).
  kSquashfs, kAppImage,
};

// The kind of an object from its head (up to kArchiveHeadBytes leading bytes).
ArchiveKind ArchiveKindOf(std::string_view head);
// A short name of the kind ("tar", "gzip", ...).
const char* ArchiveKindName(ArchiveKind kind);
// Whether the kind is a compressed stream of one object.
bool IsCompressorKind(ArchiveKind kind);
// The name of a compressed stream's content when the stream stores none: the object's name
// without the compressor's extension (".tgz" becomes ".tar"); name + ".out" otherwise.
std::string DecompressedName(const std::string& name, ArchiveKind kind);
// The name a gzip stream stores in its header, or empty.
std::string GzipStoredName(std::string_view bytes);

}  // namespace zefo
