/*
 * Splits a mail message, or an mbox file of several messages, into its parts and hands each
 * decoded part to a callback. ReadMail slices mbox messages at "From " lines and passes each to
 * Walker::Entity. Entity reads the headers, decodes the body by its transfer encoding, and
 * recurses through Multipart and message/rfc822 one level deeper each time. Every step records
 * into the shared MailOutcome whether it was stopped, damaged, cut or too deep, and Entity checks
 * stopped before doing anything.
 */
#include "unpack/mail_message.h"

#include <array>
#include <utility>
#include <vector>

#include "unpack/mime_codecs.h"

namespace zefo {
namespace {

bool StartsWith(std::string_view s, std::string_view with) { return s.substr(0, with.size()) == with; }

// Only ASCII letters change; other bytes pass through.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// One line of text at pos: its bytes without the line end, and where the next starts.
std::string_view LineAt(std::string_view text, size_t pos, size_t* next) {
  // A last line without '\n' runs to the end, and next becomes the text's size. Only one trailing
  // CR is removed, so "a\r\nb" at 0 gives "a" and next 3.
  size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) {
    *next = text.size();
    end = text.size();
  } else {
    *next = end + 1;
  }
  std::string_view line = text.substr(pos, end - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A header name: printable characters without blanks or colons, then ':'.
size_t HeaderNameLength(std::string_view line) {
  // Returns the name's length, or 0 when there is none: "Subject: x" gives 7, while ": x" and
  // "From x" give 0.
  size_t i = 0;
  while (i < line.size() && line[i] > 0x20 && line[i] < 0x7F && line[i] != ':') ++i;
  return i > 0 && i < line.size() && line[i] == ':' ? i : 0;
}

bool IsMailHeader(std::string_view lower_name) {
  // These names are what LooksLikeMail counts as evidence of mail headers.
  static constexpr std::array<std::string_view, 21> kNames = {
      "from", "to", "cc", "subject", "date", "received", "return-path", "message-id", "mime-version",
      "content-type", "content-transfer-encoding", "content-disposition", "delivered-to", "reply-to", "x-mailer",
      "sender", "envelope-to", "x-original-to", "in-reply-to", "references", "user-agent"};
  for (std::string_view n : kNames) {
    if (n == lower_name) return true;
  }
  return false;
}

struct Headers {
  std::vector<std::pair<std::string, std::string>> fields;  // lower-case name, unfolded value
  size_t body = 0;      // where the body starts
  bool ended = false;   // a blank line ends them
  // Returns the first field of that name; later duplicates are ignored.
  const std::string* Find(std::string_view name) const {
    for (const auto& f : fields) {
      if (f.first == name) return &f.second;
    }
    return nullptr;
  }
};

// Collects header fields until a blank line, which sets ended and puts the body after it. A line
// that is neither a header nor a continuation starts the body itself, and reaching the end leaves
// the body empty.
Headers ReadHeaders(std::string_view text) {
  Headers h;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next;
    const std::string_view line = LineAt(text, pos, &next);
    if (line.empty()) {
      h.body = next;
      h.ended = true;
      return h;
    }
    // A continuation keeps its leading blank and is appended to the previous value. Before any
    // field, such a line has no header name, so it starts the body.
    if ((line[0] == ' ' || line[0] == '\t') && !h.fields.empty()) {
      h.fields.back().second.append(line);
    } else if (const size_t n = HeaderNameLength(line)) {
      std::string_view value = line.substr(n + 1);
      while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) value.remove_prefix(1);
      h.fields.emplace_back(Lower(line.substr(0, n)), std::string(value));
    } else {
      // Not a header line: the body starts here (a part without headers, or a broken block).
      h.body = pos;
      return h;
    }
    pos = next;
  }
  h.body = text.size();
  return h;
}

// The walk over one mail's parts.
class Walker {
 public:
  // Holds references only, so the limits and callback must outlive the walk.
  Walker(const MailLimits& limits, const MailPartFn& fn, MailOutcome* outcome)
      : limits_(limits), fn_(fn), out_(outcome) {}

  // One entity (a message or a part): its headers and body.
  void Entity(std::string_view text, int depth) {
    if (out_->stopped) return;
    // Parts nested past max_depth are not read at all; only too_deep records them.
    if (depth > limits_.max_depth) {
      out_->too_deep = true;
      return;
    }
    const Headers h = ReadHeaders(text);
    const std::string* ctype = h.Find("content-type");
    const std::string* cte_header = h.Find("content-transfer-encoding");
    const std::string* disposition = h.Find("content-disposition");
    std::string media = ctype ? HeaderToken(*ctype) : std::string();
    // A missing type, or one without '/', is read as text/plain.
    if (media.empty() || media.find('/') == std::string::npos) media = "text/plain";
    const std::string cte = cte_header ? HeaderToken(*cte_header) : std::string();
    const std::string_view body = text.substr(std::min(h.body, text.size()));
    if (StartsWith(media, "multipart/")) {
      // media can start with "multipart/" only when a content-type header was present, so ctype is
      // set here.
      const std::string boundary = HeaderParameter(*ctype, "boundary");
      if (!boundary.empty()) {
        Multipart(body, boundary, depth);
        return;
      }
      out_->damaged = true;  // a multipart without its boundary: read as text
    }
    // The disposition's filename wins over the content-type's name.
    std::string name = disposition ? HeaderParameter(*disposition, "filename") : std::string();
    if (name.empty() && ctype) name = HeaderParameter(*ctype, "name");
    std::string data;
    const bool uu = cte == "x-uuencode" || cte == "uuencode" || cte == "x-uue" || cte == "uue";
    if (cte == "base64") {
      Note(DecodeBase64(body, limits_.max_part_bytes, &data));
    } else if (cte == "quoted-printable") {
      Note(DecodeQuotedPrintable(body, limits_.max_part_bytes, &data));
    } else if (uu) {
      size_t pos = 0;
      UuBlock block;
      // The first uuencoded block is decoded, and its begin line names the part if no header did.
      // Without a block, the whole body is decoded as uuencode.
      if (NextUuBlock(body, &pos, &block)) {
        if (name.empty()) name = block.name;
        if (!block.ended) out_->damaged = true;
        Note(DecodeUuencode(block.lines, limits_.max_part_bytes, &data));
      } else {
        Note(DecodeUuencode(body, limits_.max_part_bytes, &data));
      }
    } else {
      // Other encodings (7bit, 8bit, binary or unknown) are taken raw, cut at max_part_bytes.
      data.assign(body.substr(0, std::min(body.size(), limits_.max_part_bytes)));
    }
    if (media == "message/rfc822" && !uu) {
      // An attached message is walked as its own entity and is not handed out itself.
      Entity(data, depth + 1);
      return;
    }
    Give(name, media, data);
    // Files uuencoded inside a text part are files of their own.
    if (!uu && StartsWith(media, "text/")) {
      size_t pos = 0;
      UuBlock block;
      // Each block found in the decoded text is handed out as application/octet-stream, in
      // addition to the text part itself.
      while (!out_->stopped && NextUuBlock(data, &pos, &block)) {
        std::string file;
        if (!block.ended) out_->damaged = true;
        Note(DecodeUuencode(block.lines, limits_.max_part_bytes, &file));
        Give(block.name, "application/octet-stream", file);
      }
    }
  }

 private:
  // Any other decoding result leaves the outcome unchanged.
  void Note(Decoded d) {
    if (d == Decoded::kDamaged) out_->damaged = true;
    if (d == Decoded::kCut) out_->cut = true;
  }

  void Give(const std::string& name, const std::string& media, std::string_view data) {
    // Empty parts are neither counted nor handed out; a false from the callback stops the rest of
    // the walk.
    if (data.empty() || out_->stopped) return;
    ++out_->parts;
    if (!fn_(name, media, data)) out_->stopped = true;
  }

  // The parts between the lines "--boundary", to the line "--boundary--".
  void Multipart(std::string_view body, const std::string& boundary, int depth) {
    const std::string dash = "--" + boundary;
    size_t pos = 0;
    size_t part_from = std::string_view::npos;  // the current part's first byte
    while (pos < body.size()) {
      size_t next;
      const size_t line_at = pos;
      std::string_view line = LineAt(body, pos, &next);
      pos = next;
      // Only lines starting with "--boundary" are considered. The preamble before the first one is
      // skipped because part_from is still unset.
      if (line.size() < dash.size() || line[0] != '-' || line.compare(0, dash.size(), dash) != 0) continue;
      std::string_view rest = line.substr(dash.size());
      const bool last = StartsWith(rest, "--");
      if (last) rest.remove_prefix(2);
      while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
      // With boundary "b", the line "--b2" is skipped, while "--b  " and "--b--" count.
      if (!rest.empty()) continue;  // a longer boundary that starts with this one
      if (part_from != std::string_view::npos) {
        // The line end before the boundary line belongs to it.
        size_t end = line_at;
        // One LF, then one CR, is trimmed, so "x\r\n--b" gives the part "x".
        if (end > part_from && body[end - 1] == '\n') --end;
        if (end > part_from && body[end - 1] == '\r') --end;
        Entity(body.substr(part_from, end - part_from), depth + 1);
        if (out_->stopped) return;
      }
      if (last) return;
      // The next part starts on the line after the boundary.
      part_from = next;
    }
    // The end boundary is missing: what follows the last boundary is a part, cut short.
    out_->damaged = true;
    // The trailing part is walked only if any bytes follow the last boundary.
    if (part_from != std::string_view::npos && part_from < body.size()) {
      Entity(body.substr(part_from), depth + 1);
    }
  }

  const MailLimits& limits_;
  const MailPartFn& fn_;
  MailOutcome* out_;
};

// "From " alone, with nothing after it, does not count.
bool IsMboxFromLine(std::string_view line) { return StartsWith(line, "From ") && line.size() > 5; }

}  // namespace

// Skips an mbox "From " line, then looks at header lines up to the first blank. A continuation
// first, or a non-header line that is not the head's unfinished last line, rejects the head. At
// least two known names are needed, or one after a "From " line: "Subject: hi\nFrom: a\n" passes.
bool LooksLikeMail(std::string_view head) {
  size_t pos = 0;
  size_t next;
  std::string_view line = LineAt(head, pos, &next);
  bool mbox = false;
  if (IsMboxFromLine(line)) {
    mbox = true;
    pos = next;
  }
  int known = 0, lines = 0;
  while (pos < head.size()) {
    line = LineAt(head, pos, &next);
    // The head may end mid-line, so a partial last line does not count against it.
    const bool cut = next >= head.size() && head.back() != '\n';  // the head ends inside this line
    if (line.empty()) break;
    if (line[0] == ' ' || line[0] == '\t') {
      if (lines == 0) return false;
    } else if (const size_t n = HeaderNameLength(line)) {
      known += IsMailHeader(Lower(line.substr(0, n)));
    } else if (!cut) {
      return false;
    }
    ++lines;
    pos = next;
  }
  return known >= 2 || (mbox && lines >= 1 && known >= 1);
}

// Without a leading "From " line, the bytes are one message. Otherwise the first message starts
// after that line, and a later "From " line splits only when it follows a blank line. Each message
// excludes its own "From " line but keeps the blank line before the next one.
MailOutcome ReadMail(std::string_view bytes, const MailLimits& limits, const MailPartFn& part) {
  MailOutcome outcome;
  Walker walker(limits, part, &outcome);
  size_t first;
  if (!IsMboxFromLine(LineAt(bytes, 0, &first))) {
    outcome.messages = 1;
    walker.Entity(bytes, 0);
    return outcome;
  }
  // An mbox file: messages start at "From " lines that follow a blank line (or the start).
  size_t from = first;
  size_t pos = first;
  bool blank_before = false;
  while (pos < bytes.size() && !outcome.stopped) {
    size_t next;
    const std::string_view line = LineAt(bytes, pos, &next);
    if (blank_before && IsMboxFromLine(line)) {
      ++outcome.messages;
      walker.Entity(bytes.substr(from, pos - from), 0);
      from = next;
    }
    blank_before = line.empty();
    pos = next;
  }
  // What follows the last "From " line is the final message, unless the callback stopped the walk.
  if (!outcome.stopped && from < bytes.size()) {
    ++outcome.messages;
    walker.Entity(bytes.substr(from), 0);
  }
  return outcome;
}

}  // namespace zefo
