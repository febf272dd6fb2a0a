/*
 * Parses byte-compare sub-signatures into a ByteCompareRecord and tests one against a buffer.
 * IsByteCompare checks only the leading index and "(<<" or "(>>", so a caller can route a string
 * before ParseByteCompare does the full parse. ParseByteCompare fills the trigger, shift, base,
 * flags, width and up to two operator and value pairs, or gives a reason. ByteCompareHolds finds
 * the bytes at the trigger's match start plus the signed shift and turns them into an integer by
 * the base: raw bytes, hex text, decimal text or an automatic text base. It then tests every
 * stored comparison. Forms that parse but cannot hold carry kCompareNever, which the evaluator
 * checks first.
 */
#include "knowledge/byte_compare.h"

#include <cerrno>
#include <cstdlib>

namespace zefo::knowledge {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A decimal or 0x hex number, optionally negative, the whole of s.
bool Number(std::string_view s, int64_t* v) {
  bool negative = false;
  // The '-' is taken before the 0x prefix, so "-0x10" reads as -16. A bare "0x" (size 2) is not
  // treated as hex and then fails on the 'x'.
  if (!s.empty() && s[0] == '-') negative = true, s.remove_prefix(1);
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, s.remove_prefix(2);
  // More than 20 digits is refused outright. The overflow test below still catches 20-digit
  // decimals beyond 2^64-1.
  if (s.empty() || s.size() > 20) return false;
  uint64_t n = 0;
  for (char c : s) {
    int d;
    if (IsDigit(c)) d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Refuses a digit that would carry n past 2^64-1. With base 10 and d of 5, n may be at most
    // (2^64-1-5)/10 before the multiply and add.
    if (n > (~uint64_t{0} - uint64_t(d)) / uint64_t(base)) return false;
    n = n * uint64_t(base) + uint64_t(d);
  }
  *v = negative ? -int64_t(n) : int64_t(n);
  return true;
}

// The digits of text as strtoll reads them in that base (0: a 0x prefix makes it 16, else
// 10); false when no digit is read, or (exact) when any byte is not a digit of the base.
bool TextValue(std::string_view text, int base, bool exact, int64_t* v) {
  // In exact mode every byte must be a digit of the base, so blanks, a sign or a 0x prefix all
  // fail. Base 0 is checked as decimal here, so exact automatic text never accepts a 0x prefix.
  if (exact) {
    if (base == 0) base = 10;
    for (char c : text) {
      if (!(base == 16 ? IsHexDigit(c) : IsDigit(c))) return false;
    }
  }
  // Copied because strtoll needs a NUL-terminated string. The view is a slice of the scanned
  // buffer, and the terminator stops strtoll at the width.
  const std::string s(text);
  // Base 0 is resolved here instead of being passed to strtoll, whose own base 0 reads a leading 0
  // as octal. After skipping the blanks and sign that strtoll skips, "010" reads as decimal 10 and
  // " 0x1F" as base 16.
  if (base == 0) {
    size_t k = 0;
    while (k < s.size() && (s[k] == ' ' || (s[k] >= '\t' && s[k] <= '\r'))) ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    base = k + 1 < s.size() && s[k] == '0' && (s[k + 1] == 'x' || s[k + 1] == 'X') ? 16 : 10;
  }
  char* end = nullptr;
  // Cleared so that an ERANGE seen afterwards can only come from this call.
  errno = 0;
  const long long n = std::strtoll(s.c_str(), &end, base);
  // An end equal to the start means no digit was read, for example an all-blank field.
  // Out-of-range text is refused rather than taking strtoll's clamped value.
  if (end == s.c_str() || errno == ERANGE) return false;
  *v = n;
  return true;
}

}  // namespace

// Only the prefix is checked, so "12(<<" passes whatever follows, while "12(B)" does not.
bool IsByteCompare(std::string_view s) {
  size_t digits = 0;
  while (digits < s.size() && IsDigit(s[digits])) ++digits;
  return digits && digits + 2 < s.size() && s[digits] == '(' &&
         ((s[digits + 1] == '<' && s[digits + 2] == '<') || (s[digits + 1] == '>' && s[digits + 2] == '>'));
}

bool ParseByteCompare(std::string_view s, ByteCompareRecord* out, std::string* why) {
  *out = ByteCompareRecord{};
  size_t digits = 0;
  while (digits < s.size() && IsDigit(s[digits])) ++digits;
  int64_t trigger = 0;
  // The trigger index must fall in 0..63. Only counted digits reach Number, so no hex form is
  // possible here.
  if (!digits || !Number(s.substr(0, digits), &trigger) || trigger > 63) {
    return *why = "byte compare needs the index of its trigger", false;
  }
  out->trigger = uint8_t(trigger);
  // At least '(' and three more bytes must follow the index, and the string must end in ')'. The
  // inner text is what lies between them.
  if (s.size() < digits + 4 || s[digits] != '(' || s.back() != ')') return *why = "malformed byte compare", false;
  const std::string_view inner = s.substr(digits + 1, s.size() - digits - 2);
  const size_t hash1 = inner.find('#');
  // Two '#' are required. Any further '#' stays in the comparison text and fails its value parse.
  const size_t hash2 = hash1 == std::string_view::npos ? hash1 : inner.find('#', hash1 + 1);
  if (hash2 == std::string_view::npos) return *why = "malformed byte compare", false;
  const std::string_view move = inner.substr(0, hash1), options = inner.substr(hash1 + 1, hash2 - hash1 - 1),
                         compare = inner.substr(hash2 + 1);
  // The offset needs << or >> and at least one digit after it. A << offset is stored negated, so
  // "<<2" gives a shift of -2.
  if (move.size() < 3 || (move.substr(0, 2) != "<<" && move.substr(0, 2) != ">>")) {
    return *why = "malformed byte compare offset", false;
  }
  int64_t shift = 0;
  if (!Number(move.substr(2), &shift)) return *why = "malformed byte compare offset", false;
  out->shift = move[0] == '<' ? -shift : shift;
  size_t k = 0;
  // Option letters run until the first digit, which starts the width. A repeated e is harmless,
  // but a second base or a second byte order is refused.
  for (; k < options.size() && !IsDigit(options[k]); ++k) {
    const char c = options[k];
    if (c == 'i' || c == 'h' || c == 'd' || c == 'a') {
      if (out->base) return *why = "byte compare with two bases", false;
      out->base = uint8_t(c);
    } else if (c == 'l' || c == 'b') {
      if (out->flags & (kCompareLittle | kCompareBig)) return *why = "byte compare with two byte orders", false;
      out->flags |= c == 'l' ? kCompareLittle : kCompareBig;
    } else if (c == 'e') {
      out->flags |= kCompareExact;
    } else {
      return *why = std::string("invalid byte compare option ") + c, false;
    }
  }
  int64_t width = 0;
  // A base letter and a positive width of at most 1<<20 are required. The width must be the whole
  // rest of the options, so trailing letters fail Number.
  if (!out->base || k == options.size() || !Number(options.substr(k), &width) || width <= 0 || width > 1 << 20) {
    return *why = "malformed byte compare options", false;
  }
  out->width = uint32_t(width);
  if (out->base == 'i' && width != 1 && width != 2 && width != 4 && width != 8) {
    return *why = "byte compare of raw bytes reads 1, 2, 4 or 8 of them", false;
  }
  // Decimal text has no little-endian form and is refused. Raw or hex reading without l or b still
  // loads but is marked never to hold.
  if (out->base == 'd' && (out->flags & kCompareLittle)) return *why = "decimal byte compare in little-endian", false;
  if ((out->base == 'i' || out->base == 'h') && !(out->flags & (kCompareLittle | kCompareBig))) {
    out->flags |= kCompareNever;
  }
  size_t at = 0;
  // The <= makes an empty comparison list run once and fail as malformed. A trailing comma
  // likewise yields an empty last item that fails.
  while (at <= compare.size()) {
    size_t comma = compare.find(',', at);
    if (comma == std::string_view::npos) comma = compare.size();
    const std::string_view one = compare.substr(at, comma - at);
    // A third item is refused before it is stored, which keeps op_count within the two slots.
    if (out->op_count == 2) return *why = "byte compare with more than two comparisons", false;
    if (one.empty() || (one[0] != '<' && one[0] != '>' && one[0] != '=')) {
      return *why = "malformed byte compare comparison", false;
    }
    out->ops[out->op_count] = uint8_t(one[0]);
    int64_t value = 0;  // read apart: the packed record's fields are not aligned
    // A bare operator loads with value 0 and kCompareNever, so "=" alone never holds.
    if (one.size() == 1) {
      out->flags |= kCompareNever;
    } else if (!Number(one.substr(1), &value)) {
      return *why = "malformed byte compare value", false;
    }
    out->values[out->op_count] = value;
    ++out->op_count;
    at = comma + 1;
  }
  return true;
}

bool ByteCompareHolds(const ByteCompareRecord& r, std::string_view buf, uint64_t trigger_start) {
  if (r.flags & kCompareNever) return false;
  // A backward shift larger than the trigger's start would point before the buffer. For example,
  // <<2 fails from start 0 but reads byte 1 from start 3.
  if (r.shift < 0 && uint64_t(-r.shift) > trigger_start) return false;
  const uint64_t at = trigger_start + uint64_t(r.shift);
  // Both tests avoid overflow. An offset past the end, or fewer than width bytes left after it,
  // means the comparison does not hold.
  if (at > buf.size() || r.width > buf.size() - at) return false;
  const std::string_view bytes = buf.substr(size_t(at), r.width);
  int64_t value = 0;
  const bool exact = r.flags & kCompareExact;
  if (r.base == 'i') {
    uint64_t u = 0;
    for (size_t k = 0; k < bytes.size(); ++k) {
      const uint64_t b = uint8_t(bytes[k]);
      // In b order the first byte is most significant, in l order the least. The bytes "\x12\x34"
      // give 0x1234 and 0x3412 respectively.
      u |= (r.flags & kCompareLittle) ? b << (8 * k) : b << (8 * (bytes.size() - 1 - k));
    }
    value = int64_t(u);
  } else if (r.base == 'h') {
    if (!TextValue(bytes, 16, exact, &value)) return false;
    // Little-endian hex text reverses the byte pairs of the parsed value over (width+1)/2 bytes,
    // at most 8. For example, "1aF0" reads as 0x1af0 and swaps to 0xf01a.
    if (r.flags & kCompareLittle) {
      const uint64_t u = uint64_t(value);
      uint64_t swapped = 0;
      const size_t n = std::min<size_t>(8, (bytes.size() + 1) / 2);
      for (size_t k = 0; k < n; ++k) swapped |= ((u >> (8 * k)) & 0xff) << (8 * (n - 1 - k));
      value = int64_t(swapped);
    }
  } else {
    // Base 'a' passes 0, so TextValue picks 16 for a 0x prefix and 10 otherwise.
    if (!TextValue(bytes, r.base == 'd' ? 10 : 0, exact, &value)) return false;
  }
  // Every stored comparison must hold. The k < 2 bound keeps the loop inside the two-slot arrays.
  for (int k = 0; k < r.op_count && k < 2; ++k) {
    const bool ok = r.ops[k] == '<' ? value < r.values[k] : r.ops[k] == '>' ? value > r.values[k] : value == r.values[k];
    if (!ok) return false;
  }
  return true;
}

}  // namespace zefo::knowledge
