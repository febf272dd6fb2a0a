/*
 * Walks a TNEF stream's attributes after its 6-byte header and hands each attachment's title and
 * data to the callback. Attachment-level attributes fill a pending attachment. A render-data
 * attribute hands out the previous one through flush and opens a new one, while data and title
 * attributes fill it in. flush hands out only an attachment that has data, and only while the
 * callback has not asked to stop. It runs once more at the end for the last attachment.
 */
#include "unpack/tnef_reader.h"

#include <cstdint>
#include <cstring>

namespace zefo {
namespace {

constexpr uint32_t kSignature = 0x223E9F78;
constexpr uint8_t kLevelAttachment = 2;
constexpr uint16_t kAttachRenderData = 0x9002;  // starts an attachment
constexpr uint16_t kAttachData = 0x800F;
constexpr uint16_t kAttachTitle = 0x8010;
constexpr size_t kHeaderBytes = 6;     // signature, key
constexpr size_t kAttributeHead = 9;   // level, id, length
constexpr size_t kAttributeSum = 2;

uint32_t Little32(std::string_view b, size_t at) {
  uint32_t v;
  // memcpy reads the 4 bytes at any alignment.
  std::memcpy(&v, b.data() + at, 4);
  return v;  // the program runs on little-endian machines only
}

}  // namespace

bool LooksLikeTnef(std::string_view head) { return head.size() >= kHeaderBytes && Little32(head, 0) == kSignature; }

TnefOutcome ReadTnef(std::string_view bytes, const TnefFileFn& file) {
  TnefOutcome out;
  if (!LooksLikeTnef(bytes)) {
    out.damaged = true;
    return out;
  }
  std::string title;
  std::string_view data;
  bool open = false;
  const auto flush = [&] {
    if (open && !data.empty() && !out.stopped) {
      ++out.attachments;
      if (!file(title, data)) out.stopped = true;
    }
    open = false;
    title.clear();
    data = std::string_view();
  };
  size_t at = kHeaderBytes;
  while (at < bytes.size() && !out.stopped) {
    if (bytes.size() - at < kAttributeHead) {
      // A line end or padding after the last attribute is no attribute cut short.
      const std::string_view rest = bytes.substr(at);
      // Trailing bytes shorter than an attribute head count as damage only if something other than
      // CR, LF or NUL is among them.
      out.damaged = rest.find_first_not_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
      break;
    }
    const uint8_t level = static_cast<uint8_t>(bytes[at]);
    const uint32_t id = Little32(bytes, at + 1);
    const uint32_t length = Little32(bytes, at + 5);
    const size_t value = at + kAttributeHead;
    const size_t left = bytes.size() - value;
    // A value running past the end is clipped to what is there and still used, so a cut
    // attachment's data is handed out by the final flush.
    const bool whole = length <= left;
    const std::string_view v = bytes.substr(value, whole ? length : left);
    if (level == kLevelAttachment) {
      // Only the low 16 bits of the id are compared.
      const uint16_t what = static_cast<uint16_t>(id & 0xFFFF);
      if (what == kAttachRenderData) {
        flush();
        open = true;
      } else if (what == kAttachData) {
        open = true;
        data = v;
      } else if (what == kAttachTitle) {
        open = true;
        title.assign(v.substr(0, v.find('\0')));
      }
    }
    // With 20 bytes after the head, a length of 18 leaves exactly the 2-byte sum and reading
    // continues; 19 leaves one byte and marks damage. left − length cannot wrap once whole holds.
    if (!whole || left - length < kAttributeSum) {  // the value or its sum runs past the end
      out.damaged = true;
      break;
    }
    // The sum is skipped, not checked.
    at = value + length + kAttributeSum;
  }
  flush();
  return out;
}

}  // namespace zefo
