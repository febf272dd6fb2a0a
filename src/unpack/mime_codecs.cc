/*
 * Decodes the transfer encodings of mail bodies and the text of mail headers. The three body
 * decoders append to the caller's string and return kCut once `max` bytes have been added in that
 * call, counted from the string's size on entry. NextUuBlock finds the uuencoded files in a text,
 * whose lines DecodeUuencode then reads. DecodeEncodedWords handles RFC 2047 words.
 * HeaderParameter splits a header into parameters and joins RFC 2231 pieces. Both pass charset
 * text through FromCharset, which turns the Latin charsets it lists into UTF-8 and leaves others
 * as they are.
 */
#include "unpack/mime_codecs.h"

#include <map>

namespace zefo {
namespace {

// Returns -1 for bytes outside the alphabet, which DecodeBase64 passes over.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Handles ASCII only; bytes above 0x7F stay as they are.
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar(c);
  return out;
}

// CR and LF count as blanks, so trimming also removes line ends.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes of a single-byte Latin charset as UTF-8.
std::string Latin1ToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (unsigned char c : in) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Each byte from 0x80 up becomes two bytes. Example: 0xE9 gives 0xC3 then 0x80|0x29, which
      // is 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Text of that charset as the program keeps names (UTF-8 where the charset is known).
std::string FromCharset(std::string_view charset, std::string_view bytes) {
  const std::string c = Lower(charset);
  // The charset name is compared lower-cased. Any other charset, UTF-8 included, keeps its bytes
  // unchanged.
  if (c == "iso-8859-1" || c == "latin1" || c == "windows-1252" || c == "cp1252" || c == "us-ascii") {
    return Latin1ToUtf8(bytes);
  }
  return std::string(bytes);
}

// "%XX" escapes of an RFC 2231 value.
std::string PercentDecoded(std::string_view in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    // An escape needs two hex digits after "%". Otherwise, as with "%G1" or a "%4" at the end, the
    // text is kept as it stands.
    if (in[i] == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 &&
        HexValue(in[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// The characters of one uuencoded line's values (a backtick is zero, as a blank).
int UuValue(unsigned char c) { return (c - 0x20) & 0x3F; }

}  // namespace

Decoded DecodeBase64(std::string_view in, size_t max, std::string* out) {
  const size_t limit = out->size() + max;
  uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : in) {
    // Everything after the first "=" is ignored.
    if (c == '=') break;
    const int v = Base64Value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      // A group of three bytes is written whole or not at all. Example: with max 5, the first
      // group fits, but the second would make 6, so decoding returns kCut with three bytes
      // written.
      if (out->size() + 3 > limit) return Decoded::kCut;
      out->push_back(static_cast<char>(bits >> 16));
      out->push_back(static_cast<char>(bits >> 8));
      out->push_back(static_cast<char>(bits));
      bits = 0;
      count = 0;
    }
  }
  // One leftover character holds only 6 bits, less than a byte.
  if (count == 1) return Decoded::kDamaged;
  // Two leftover characters give one byte and three give two. The shift aligns them as if the
  // group were full.
  if (count >= 2) {
    if (out->size() + static_cast<size_t>(count - 1) > limit) return Decoded::kCut;
    bits <<= 6 * (4 - count);
    out->push_back(static_cast<char>(bits >> 16));
    if (count == 3) out->push_back(static_cast<char>(bits >> 8));
  }
  return Decoded::kWhole;
}

Decoded DecodeQuotedPrintable(std::string_view in, size_t max, std::string* out) {
  const size_t limit = out->size() + max;
  Decoded result = Decoded::kWhole;
  for (size_t i = 0; i < in.size(); ++i) {
    // Checked before each input character, so at most `max` bytes are added.
    if (out->size() >= limit) return Decoded::kCut;
    const char c = in[i];
    if (c != '=') {
      out->push_back(c);
      continue;
    }
    // A soft line break: "=" and blanks before the line's end.
    size_t j = i + 1;
    while (j < in.size() && (in[j] == ' ' || in[j] == '\t')) ++j;
    if (j < in.size() && in[j] == '\r') ++j;
    if (j < in.size() && in[j] == '\n') {
      i = j;
      continue;
    }
    // An "=" followed only by blanks to the end of the input is dropped, and decoding ends.
    if (j >= in.size()) break;
    if (i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
      out->push_back(static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
      i += 2;
      continue;
    }
    // An "=" without two hex digits after it is kept literally and marks the result damaged.
    out->push_back(c);
    result = Decoded::kDamaged;
  }
  return result;
}

Decoded DecodeUuencode(std::string_view lines, size_t max, std::string* out) {
  const size_t limit = out->size() + max;
  Decoded result = Decoded::kWhole;
  size_t from = 0;
  while (from < lines.size()) {
    size_t end = lines.find('\n', from);
    if (end == std::string_view::npos) end = lines.size();
    std::string_view line = lines.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "end") break;
    if (line.empty()) continue;
    // The first character gives the line's byte count. Example: "M" gives 45 and "`" gives 0, and
    // a line with count 0 is skipped.
    const size_t n = static_cast<size_t>(UuValue(static_cast<unsigned char>(line[0])));
    if (n == 0) continue;
    const std::string_view chars = line.substr(1);
    size_t wrote = 0;
    for (size_t k = 0; wrote < n; k += 4) {
      // A group needs at least two characters to make one byte. A missing third or fourth
      // character is read as zero.
      if (k + 1 >= chars.size()) {
        result = Decoded::kDamaged;  // a line shorter than its count says
        break;
      }
      const auto v = [&](size_t at) { return at < chars.size() ? UuValue(static_cast<unsigned char>(chars[at])) : 0; };
      const uint32_t bits = static_cast<uint32_t>(v(k) << 18 | v(k + 1) << 12 | v(k + 2) << 6 | v(k + 3));
      // Only n bytes are taken, so the padding in a line's last group is dropped.
      for (int b = 0; b < 3 && wrote < n; ++b, ++wrote) {
        if (out->size() >= limit) return Decoded::kCut;
        out->push_back(static_cast<char>(bits >> (16 - 8 * b)));
      }
    }
  }
  return result;
}

bool NextUuBlock(std::string_view text, size_t* pos, UuBlock* block) {
  size_t at = *pos;
  while (at < text.size()) {
    const size_t found = text.find("begin ", at);
    if (found == std::string_view::npos) break;
    at = found + 6;
    // "begin " must start a line. `at` has already moved past it, so a rejected match is not found
    // again.
    if (found != 0 && text[found - 1] != '\n') continue;
    // "begin", the mode in octal, a blank, the name.
    size_t i = found + 6;
    const size_t mode_from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '7') ++i;
    // The mode must be three or four octal digits followed by a blank, as in "begin 644 cat.txt".
    if (i - mode_from < 3 || i - mode_from > 4 || i >= text.size() || text[i] != ' ') continue;
    ++i;
    size_t line_end = text.find('\n', i);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view name = text.substr(i, line_end - i);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    const size_t body = line_end < text.size() ? line_end + 1 : text.size();
    // The body runs to a line that is "end".
    size_t scan = body;
    size_t body_end = text.size();
    block->ended = false;
    while (scan < text.size()) {
      size_t e = text.find('\n', scan);
      if (e == std::string_view::npos) e = text.size();
      std::string_view line = text.substr(scan, e - scan);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line == "end") {
        body_end = scan;
        block->ended = true;
        scan = e;
        break;
      }
      scan = e + 1;
    }
    block->name = std::string(name);
    block->lines = text.substr(body, body_end - body);
    *pos = std::min(text.size(), scan + 1);
    return true;
  }
  *pos = text.size();
  return false;
}

std::string DecodeEncodedWords(std::string_view text) {
  std::string out;
  size_t i = 0;
  bool last_was_word = false;
  size_t pending_blank_from = std::string::npos;  // blanks between two encoded words are dropped
  while (i < text.size()) {
    if (text[i] == '=' && i + 1 < text.size() && text[i + 1] == '?') {
      const size_t q1 = text.find('?', i + 2);
      const size_t q2 = q1 == std::string_view::npos ? q1 : text.find('?', q1 + 1);
      const size_t close = q2 == std::string_view::npos ? q2 : text.find("?=", q2 + 1);
      // The encoding must be exactly one character between the second and third "?". Otherwise the
      // text is copied byte by byte.
      if (close != std::string_view::npos && q2 == q1 + 2) {
        std::string_view charset = text.substr(i + 2, q1 - i - 2);
        if (const size_t star = charset.find('*'); star != std::string_view::npos) charset = charset.substr(0, star);
        const char enc = LowerChar(text[q1 + 1]);
        const std::string_view data = text.substr(q2 + 1, close - q2 - 1);
        std::string bytes;
        bool ok = true;
        if (enc == 'b') {
          // Errors inside a word are not reported; whatever bytes were decoded are used.
          DecodeBase64(data, data.size(), &bytes);
        } else if (enc == 'q') {
          for (size_t k = 0; k < data.size(); ++k) {
            // In Q encoding "_" stands for a space.
            if (data[k] == '_') {
              bytes.push_back(' ');
            } else if (data[k] == '=' && k + 2 < data.size() &&
                       HexValue(data[k + 1]) >= 0 && HexValue(data[k + 2]) >= 0) {
              bytes.push_back(static_cast<char>(HexValue(data[k + 1]) * 16 + HexValue(data[k + 2])));
              k += 2;
            } else {
              bytes.push_back(data[k]);
            }
          }
        } else {
          // An unknown encoding letter leaves the "=" to be copied as text, and scanning goes on
          // at the next byte.
          ok = false;
        }
        if (ok) {
          // Example: "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab". The blank in "x =?utf-8?Q?b?=" is
          // kept because the word before it is not encoded.
          if (last_was_word && pending_blank_from != std::string::npos) out.resize(pending_blank_from);
          out += FromCharset(charset, bytes);
          i = close + 2;
          last_was_word = true;
          pending_blank_from = std::string::npos;
          continue;
        }
      }
    }
    if (IsBlank(text[i])) {
      // Records where a run of blanks starts in out, so that a following encoded word can cut them
      // off.
      if (pending_blank_from == std::string::npos) pending_blank_from = out.size();
    } else {
      last_was_word = false;
      pending_blank_from = std::string::npos;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// Example: " Text/Plain; charset=x" gives "text/plain".
std::string HeaderToken(std::string_view header) {
  size_t i = 0;
  while (i < header.size() && IsBlank(header[i])) ++i;
  size_t end = i;
  while (end < header.size() && header[end] != ';' && !IsBlank(header[end])) ++end;
  return Lower(header.substr(i, end - i));
}

// Keys are lower-cased and trimmed, so `name` must be lower-case. A later parameter with the same
// key replaces an earlier one. Numbered pieces win over name*, which wins over a plain value, and
// only plain values go through DecodeEncodedWords.
std::string HeaderParameter(std::string_view header, std::string_view name) {
  std::string plain;
  bool have_plain = false;
  std::string extended;  // name*=charset'lang'value
  bool have_extended = false;
  std::map<int, std::pair<std::string, bool>> pieces;  // name*N or name*N*: text, encoded
  size_t i = header.find(';');
  while (i != std::string_view::npos && i < header.size()) {
    ++i;  // past ';'
    while (i < header.size() && IsBlank(header[i])) ++i;
    size_t eq = i;
    while (eq < header.size() && header[eq] != '=' && header[eq] != ';') ++eq;
    // A parameter with no "=" is skipped; if no ";" follows it, the scan ends.
    if (eq >= header.size() || header[eq] == ';') {
      i = eq < header.size() ? eq : std::string_view::npos;
      continue;
    }
    std::string key = Lower(header.substr(i, eq - i));
    while (!key.empty() && IsBlank(key.back())) key.pop_back();
    size_t v = eq + 1;
    while (v < header.size() && IsBlank(header[v])) ++v;
    std::string value;
    if (v < header.size() && header[v] == '"') {
      ++v;
      while (v < header.size() && header[v] != '"') {
        // A backslash escapes the next character. An unclosed quote takes the rest of the header.
        if (header[v] == '\\' && v + 1 < header.size()) ++v;
        value.push_back(header[v]);
        ++v;
      }
      if (v < header.size()) ++v;  // the closing quote
    } else {
      const size_t from = v;
      while (v < header.size() && header[v] != ';') ++v;
      value = std::string(header.substr(from, v - from));
      while (!value.empty() && IsBlank(value.back())) value.pop_back();
    }
    i = header.find(';', v);
    if (key == name) {
      plain = value;
      have_plain = true;
    } else if (key.size() > name.size() && key.compare(0, name.size(), name) == 0 && key[name.size()] == '*') {
      std::string_view rest = std::string_view(key).substr(name.size() + 1);
      if (rest.empty()) {
        extended = value;
        have_extended = true;
      } else {
        const bool encoded = rest.back() == '*';
        if (encoded) rest.remove_suffix(1);
        int n = 0;
        // Only piece numbers of one to four digits are kept.
        bool digits = !rest.empty() && rest.size() <= 4;
        for (char c : rest) {
          if (c < '0' || c > '9') digits = false;
          else n = n * 10 + (c - '0');
        }
        if (digits) pieces[n] = {value, encoded};
      }
    }
  }
  // An extended value: charset'language'%XX text.
  const auto unwrap = [](const std::string& value, std::string* charset) {
    const size_t a = value.find('\'');
    const size_t b = a == std::string::npos ? a : value.find('\'', a + 1);
    // With fewer than two quotes, the whole value is percent-decoded and the charset is left as it
    // was.
    if (b == std::string::npos) return PercentDecoded(value);
    *charset = value.substr(0, a);
    return PercentDecoded(std::string_view(value).substr(b + 1));
  };
  // Pieces are joined in number order, whatever their order in the header. Example:
  // "filename*1=c.txt; filename*0*=utf-8''a%20b" gives "a bc.txt".
  if (!pieces.empty()) {
    std::string charset, joined;
    bool first = true;
    for (auto& [n, piece] : pieces) {
      if (piece.second) {
        // Only the lowest-numbered piece is unwrapped for charset'lang'. Later encoded pieces are
        // only percent-decoded.
        joined += first ? unwrap(piece.first, &charset) : PercentDecoded(piece.first);
      } else {
        joined += piece.first;
      }
      first = false;
    }
    return FromCharset(charset, joined);
  }
  if (have_extended) {
    std::string charset;
    const std::string bytes = unwrap(extended, &charset);
    return FromCharset(charset, bytes);
  }
  return have_plain ? DecodeEncodedWords(plain) : std::string();
}

}  // namespace zefo
