// The transfer encodings of mail and the texts of its headers: base64, quoted-printable,
// uuencode, RFC 2047 encoded words and RFC 2231 parameters. Every decoder reads only the
// bytes it is given and writes at most `max` bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zefo {

// How a decoding ended.
enum class Decoded {
  kWhole,    // every byte decoded
  kDamaged,  // bytes that do not belong to the encoding were skipped, or the input ends early
  kCut,      // the output reached `max`; the rest was not decoded
};

// Base64 (RFC 2045): characters outside the alphabet are skipped (line ends, blanks); "="
// ends the data. Appends to out.
Decoded DecodeBase64(std::string_view in, size_t max, std::string* out);

// Quoted-printable: "=XX" escapes, soft line breaks "=" at a line's end. Appends to out.
Decoded DecodeQuotedPrintable(std::string_view in, size_t max, std::string* out);

// The lines of one uuencoded body (after its "begin" line), to its "end" line or the end of
// the text. Appends to out.
Decoded DecodeUuencode(std::string_view lines, size_t max, std::string* out);

// One uuencoded file found in a text: the name its "begin MODE NAME" line gives and its lines.
struct UuBlock {
  std::string name;
  std::string_view lines;  // from the line after "begin" to the "end" line (excluded)
  bool ended = false;      // an "end" line closes it
};
// The next uuencoded file in text at or after *pos; moves *pos past it.
bool NextUuBlock(std::string_view text, size_t* pos, UuBlock* block);

// A header's text with its RFC 2047 encoded words ("=?charset?B|Q?...?=") decoded; the bytes
// of charsets other than UTF-8 and ISO-8859-1/Windows-1252 are kept as they are.
std::string DecodeEncodedWords(std::string_view text);

// The value of parameter `name` (lower-case) of a header such as Content-Type or
// Content-Disposition: quoted or plain, RFC 2231 continuations (name*0, name*1*) and
// charset'lang'%XX values joined and decoded; empty when there is none.
std::string HeaderParameter(std::string_view header, std::string_view name);

// The header's first token (the media type "text/plain", the disposition "attachment"),
// lower-cased.
std::string HeaderToken(std::string_view header);

}  // namespace zefo
