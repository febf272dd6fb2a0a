/*
 * Checks a 7z archive's two layout CRCs before anything parses it. It reads the 32-byte start
 * header and checks the CRC at offset 8 against bytes 12 to 31. It then checks that the next
 * header named there lies wholly inside the object. Finally it streams that header through zlib's
 * crc32 in 64 KiB pieces and compares the result with the CRC at offset 28.
 */
#include "unpack/seven_zip_headers.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "unpack/little_endian.h"

namespace zefo {
namespace {

constexpr size_t kSignatureHeaderBytes = 32;
constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

bool SevenZipHeadersHold(const ObjectSource& source) {
  unsigned char h[kSignatureHeaderBytes];
  if (source.ReadAt(0, h, sizeof h) != static_cast<int64_t>(sizeof h)) return false;
  const std::string_view view(reinterpret_cast<const char*>(h), sizeof h);
  // The start header: the next header's offset (after these 32 bytes), size and CRC.
  if (crc32(0, h + 12, 20) != Le32(view, 8)) return false;
  const uint64_t offset = Le64(view, 12);
  const uint64_t size = Le64(view, 20);
  const uint32_t expected = Le32(view, 28);
  const uint64_t end = static_cast<uint64_t>(source.size());
  // Each value is first held under the object size, so the sum cannot overflow. With end 100 and
  // size 10, offset 50 gives 32 + 50 = 82 ≤ 90 and passes; offset 60 gives 92 and fails.
  if (offset > end || size > end || kSignatureHeaderBytes + offset > end - size) {
    return false;  // cut short, or in another volume: not there to be read
  }
  uLong crc = crc32(0, nullptr, 0);
  std::vector<unsigned char> piece(kPieceBytes);
  for (uint64_t done = 0; done < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - done));
    const int64_t got = source.ReadAt(static_cast<int64_t>(kSignatureHeaderBytes + offset + done), piece.data(), want);
    // A read that returns nothing or fails ends the check as failed rather than looping.
    if (got <= 0) return false;
    crc = crc32(crc, piece.data(), static_cast<uInt>(got));
    done += static_cast<uint64_t>(got);
  }
  // An empty next header is compared with the CRC of no bytes.
  return crc == expected;
}

}  // namespace zefo
