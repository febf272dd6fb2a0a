/*
 * Finds each \objdata control word in RTF text and decodes the hexadecimal digits of its group
 * into bytes. Control words and nested groups inside the data are skipped. Each non-empty result
 * goes to the caller's callback until it returns false. The outcome records damage, cutting at the
 * byte limit, and the count of objects handed out. ReadOle1Object then splits such bytes into
 * length-prefixed class name, topic, item and native data.
 */
#include "unpack/rtf_reader.h"
#include "unpack/little_endian.h"

#include <cstdint>
#include <cstring>

namespace zefo {
namespace {

constexpr std::string_view kObjData = "\\objdata";

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }


}  // namespace

bool LooksLikeRtf(std::string_view head) { return head.substr(0, 5) == "{\\rtf"; }

RtfOutcome ReadRtf(std::string_view text, size_t max, const RtfObjectFn& object) {
  RtfOutcome out;
  size_t at = 0;
  while (!out.stopped) {
    const size_t found = text.find(kObjData, at);
    if (found == std::string_view::npos) break;
    size_t i = found + kObjData.size();
    at = i;
    // "\objdatax", for example, is a different word; the search carries on after it.
    if (i < text.size() && IsLetter(text[i])) continue;  // a longer control word
    // The group's hexadecimal text, to the brace that closes it.
    std::string data;
    int depth = 0;
    int high = -1;
    // Stays false when the text ends before the brace that closes the group.
    bool closed = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '}') {
        if (depth == 0) {
          closed = true;
          break;
        }
        --depth;
      } else if (c == '{') {
        ++depth;
      } else if (c == '\\') {
        // A control word inside the data (a line break, a picture's size) is no data.
        if (i + 1 < text.size() && !IsLetter(text[i + 1])) {  // a control symbol
          ++i;
          continue;
        }
        // Skips the letters and an optional signed number. A following space is the delimiter and
        // goes with the loop's ++i; any other character is stepped back onto, so it is read next.
        // In "\line4f" the 4 is taken as the parameter and only 'f' is read as hex.
        ++i;
        while (i < text.size() && IsLetter(text[i])) ++i;
        while (i < text.size() && (text[i] == '-' || (text[i] >= '0' && text[i] <= '9'))) ++i;
        if (i < text.size() && text[i] != ' ') --i;
      } else if (const int v = HexValue(static_cast<unsigned char>(c)); v >= 0) {
        // The first digit of a pair waits in high until the second arrives; a lone last digit is
        // dropped.
        if (high < 0) {
          high = v;
        } else {
          // The limit is checked before each byte, so data never exceeds max, and the rest of the
          // group is not read for this object.
          if (data.size() >= max) {
            out.cut = true;
            break;
          }
          data.push_back(static_cast<char>(high << 4 | v));
          high = -1;
        }
      } else if (c != ' ' && c != '\r' && c != '\n' && c != '\t') {
        out.damaged = true;
      }
    }
    // Text ending inside the group counts as damage unless the group was cut.
    if (!closed && !out.cut) out.damaged = true;
    // The next search starts where this group ended or was cut off.
    at = i;
    if (data.empty()) continue;
    ++out.objects;
    if (!object(data)) out.stopped = true;
  }
  return out;
}

bool ReadOle1Object(std::string_view b, std::string* class_name, std::string_view* native) {
  size_t pos = 8;  // version, format
  if (b.size() < pos + 4) return false;
  const auto counted = [&](std::string_view* value) {
    // Compares n with what is left instead of adding it to pos, so a length near 2^32 cannot wrap.
    if (b.size() - pos < 4) return false;
    const uint32_t n = Le32(b, pos);
    pos += 4;
    if (n > b.size() - pos) return false;
    *value = b.substr(pos, n);
    pos += n;
    return true;
  };
  std::string_view name, topic, item, data;
  if (!counted(&name) || !counted(&topic) || !counted(&item) || !counted(&data)) return false;
  // The class name runs to its first NUL.
  class_name->assign(name.substr(0, name.find('\0')));
  *native = data;
  return true;
}

}  // namespace zefo
