// Mail as the unpacker reads it: one RFC 822/MIME message or an mbox file of many. Every
// leaf part is given out decoded (base64, quoted-printable, uuencode), under the file name
// its Content-Disposition or Content-Type gives (RFC 2047/2231 names decoded); multiparts
// and attached messages are walked to their leaves, and uuencoded files inside a text part
// are given out as files of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zefo {

// Whether the first bytes of an object are a mail: an mbox "From " line, or a block of
// header lines of which at least two are mail headers.
bool LooksLikeMail(std::string_view head);

struct MailLimits {
  size_t max_part_bytes = 100u << 20;  // a part's decoded bytes beyond this are not decoded
  int max_depth = 17;                  // multiparts and attached messages inside each other
};

// One part found: its file name (empty when the mail gives none), its media type
// ("text/plain", ...) and its decoded bytes (valid for the call). Returns false to stop.
using MailPartFn = std::function<bool(const std::string& name, const std::string& media_type, std::string_view bytes)>;

struct MailOutcome {
  bool damaged = false;   // a part could not be decoded whole, a boundary or an end is missing
  bool too_deep = false;  // parts nested deeper than the limit were not read
  bool cut = false;       // a part larger than the limit was given out cut
  bool stopped = false;   // the callback asked to stop
  int messages = 0;
  int parts = 0;
};

// Reads an mbox file or one message and gives out every part it holds.
MailOutcome ReadMail(std::string_view bytes, const MailLimits& limits, const MailPartFn& part);

}  // namespace zefo
