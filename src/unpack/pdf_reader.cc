/*
 * Reads a PDF by scanning its bytes for every "N G obj" header instead of using cross-reference
 * tables, and records where each object's value starts so references can be resolved later.
 * Reader::Run fixes the order of work: Index finds the objects and streams, and Trailers looks for
 * encryption, ending the read if it finds any. Object streams are decoded next so the dictionaries
 * inside them join the rest, and Names maps embedded-file streams to file names. Last, each
 * non-empty stream is decoded through its filter chain and passed to the callback until it returns
 * false. Resolve caches each referenced object once it is parsed.
 */
#include "unpack/pdf_reader.h"

#include <cstdlib>

namespace zefo {
namespace {

// A Parse depth beyond this ends the value early, which bounds recursion on deeply nested arrays
// and dictionaries.
constexpr int kMaxNesting = 64;
constexpr std::string_view kStream = "stream";
constexpr std::string_view kEndStream = "endstream";

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
// Delimiters and white space end names, numbers and keywords.
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
bool IsRegular(char c) { return !IsWhite(c) && !IsDelimiter(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks and comments.
void SkipSpace(std::string_view t, size_t* pos) {
  // A comment runs up to its line end; the line end is then skipped as white space.
  size_t i = *pos;
  while (i < t.size()) {
    if (IsWhite(t[i])) {
      ++i;
    } else if (t[i] == '%') {
      while (i < t.size() && t[i] != '\r' && t[i] != '\n') ++i;
    } else {
      break;
    }
  }
  *pos = i;
}

// A literal string "( ... )" at *pos (on the parenthesis), escapes undone.
std::string LiteralString(std::string_view t, size_t* pos) {
  std::string out;
  size_t i = *pos + 1;
  // depth counts unescaped '(' in the text, so balanced parentheses stay part of the string and
  // only the matching ')' ends it.
  int depth = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\\' && i + 1 < t.size()) {
      const char e = t[++i];
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        // A backslash before CR, LF or CRLF joins the lines, adding nothing.
        case '\r':
          if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
          break;
        case '\n': break;
        default:
          if (e >= '0' && e <= '7') {
            int v = e - '0';
            // Up to three octal digits make one byte; e.g. \101 gives 65, and \0 followed by a
            // non-digit gives 0.
            for (int k = 0; k < 2 && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '7'; ++k) v = v * 8 + (t[++i] - '0');
            out.push_back(static_cast<char>(v));
          } else {
            // Any other escaped character stands for itself, as in \( or \\.
            out.push_back(e);
          }
      }
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') {
      if (depth == 0) break;
      --depth;
    }
    out.push_back(c);
  }
  *pos = i < t.size() ? i + 1 : t.size();
  return out;
}

PdfValue Parse(std::string_view t, size_t* pos, int depth);

// A number, or a reference "N G R" when two integers and R follow each other.
PdfValue NumberOrReference(std::string_view t, size_t* pos) {
  PdfValue v;
  v.type = PdfValue::kNumber;
  size_t i = *pos;
  const size_t from = i;
  while (i < t.size() && (IsDigit(t[i]) || t[i] == '.' || t[i] == '-' || t[i] == '+')) ++i;
  const std::string text(t.substr(from, i - from));
  v.number = std::strtod(text.c_str(), nullptr);
  *pos = i;
  // Only an unsigned integer without a dot can begin a reference.
  const bool integer = !text.empty() && text.find('.') == std::string::npos && text[0] != '-' && text[0] != '+';
  if (!integer) return v;
  size_t j = i;
  while (j < t.size() && IsWhite(t[j])) ++j;
  const size_t gen_from = j;
  while (j < t.size() && IsDigit(t[j])) ++j;
  // A generation of 1 to 10 digits must follow; otherwise the number stands alone and pos stays
  // just after it.
  if (j == gen_from || j - gen_from > 10) return v;
  while (j < t.size() && IsWhite(t[j])) ++j;
  // The R must end there: "1 0 Rx" is not a reference.
  if (j < t.size() && t[j] == 'R' && (j + 1 >= t.size() || !IsRegular(t[j + 1]))) {
    v.type = PdfValue::kRef;
    // A number of more than 9 digits becomes -1, which keeps atoi within int.
    v.ref = text.size() <= 9 ? std::atoi(text.c_str()) : -1;
    *pos = j + 1;
  }
  return v;
}

PdfValue Parse(std::string_view t, size_t* pos, int depth) {
  PdfValue v;
  SkipSpace(t, pos);
  size_t i = *pos;
  // At the end of the text the value is null and pos does not move.
  if (i >= t.size()) return v;
  const char c = t[i];
  // Past the bound, one byte is consumed and null is returned, so nested containers still advance
  // and end.
  if (depth > kMaxNesting) {
    *pos = i + 1;
    return v;
  }
  if (c == '<' && i + 1 < t.size() && t[i + 1] == '<') {
    v.type = PdfValue::kDict;
    *pos = i + 2;
    for (;;) {
      SkipSpace(t, pos);
      if (*pos >= t.size()) break;
      if (t[*pos] == '>' && *pos + 1 < t.size() && t[*pos + 1] == '>') {
        *pos += 2;
        break;
      }
      // A value where a key belongs is parsed and dropped; if nothing was consumed, one byte is
      // skipped so the loop always advances.
      if (t[*pos] != '/') {
        // Not a key: a broken dictionary ends here unless a value can be skipped.
        const size_t before = *pos;
        Parse(t, pos, depth + 1);
        if (*pos == before) ++*pos;
        continue;
      }
      PdfValue key = Parse(t, pos, depth + 1);
      PdfValue value = Parse(t, pos, depth + 1);
      // A repeated key is stored twice; Get finds the first one.
      v.keys.push_back(std::move(key.text));
      v.items.push_back(std::move(value));
    }
    return v;
  }
  if (c == '[') {
    v.type = PdfValue::kArray;
    *pos = i + 1;
    for (;;) {
      SkipSpace(t, pos);
      if (*pos >= t.size()) break;
      if (t[*pos] == ']') {
        ++*pos;
        break;
      }
      const size_t before = *pos;
      v.items.push_back(Parse(t, pos, depth + 1));
      if (*pos == before) ++*pos;
    }
    return v;
  }
  if (c == '/') {
    v.type = PdfValue::kName;
    size_t j = i + 1;
    while (j < t.size() && IsRegular(t[j])) {
      // #xx in a name gives the byte of those two hex digits, e.g. /A#20B gives "A B"; a '#'
      // without two hex digits is kept as it is.
      if (t[j] == '#' && j + 2 < t.size() && HexValue(t[j + 1]) >= 0 && HexValue(t[j + 2]) >= 0) {
        v.text.push_back(static_cast<char>(HexValue(t[j + 1]) * 16 + HexValue(t[j + 2])));
        j += 3;
      } else {
        v.text.push_back(t[j++]);
      }
    }
    *pos = j;
    return v;
  }
  if (c == '(') {
    v.type = PdfValue::kString;
    v.text = LiteralString(t, pos);
    return v;
  }
  if (c == '<') {
    v.type = PdfValue::kString;
    size_t j = i + 1;
    int high = -1;
    for (; j < t.size() && t[j] != '>'; ++j) {
      const int h = HexValue(static_cast<unsigned char>(t[j]));
      // Non-hex bytes, white space included, are skipped inside <...>.
      if (h < 0) continue;
      if (high < 0) {
        high = h;
      } else {
        v.text.push_back(static_cast<char>(high << 4 | h));
        high = -1;
      }
    }
    // An odd last digit is padded with 0.
    if (high >= 0) v.text.push_back(static_cast<char>(high << 4));
    *pos = j < t.size() ? j + 1 : t.size();
    return v;
  }
  if (IsDigit(c) || c == '-' || c == '+' || c == '.') return NumberOrReference(t, pos);
  // A keyword: true, false, null, or something else that is skipped.
  size_t j = i;
  while (j < t.size() && IsRegular(t[j])) ++j;
  const std::string_view word = t.substr(i, j - i);
  // Only true and false become values; null and other words give null, and pos moves past the
  // word.
  if (word == "true" || word == "false") {
    v.type = PdfValue::kBool;
    v.number = word == "true";
  }
  *pos = j == i ? i + 1 : j;
  return v;
}

// A text string as UTF-8: UTF-16BE after its byte-order mark, else single bytes.
std::string TextString(std::string_view s) {
  std::string out;
  // Writes one code unit as UTF-8 of 1 to 3 bytes (u is at most 0xFFFF here); e.g. 0xE9 gives C3
  // A9.
  const auto put = [&out](uint32_t u) {
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | u >> 6));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | u >> 12));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  };
  if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFE && static_cast<unsigned char>(s[1]) == 0xFF) {
    // Each two-byte unit is encoded on its own, and an odd last byte is dropped.
    for (size_t i = 2; i + 1 < s.size(); i += 2) {
      put(static_cast<uint32_t>(static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1])));
    }
    return out;
  }
  // Without the mark, each byte is taken as the code point of the same value, so bytes 0x80..0xFF
  // become two UTF-8 bytes.
  for (unsigned char c : s) put(c);
  return out;
}

int IntOf(const PdfValue* v, int fallback) {
  if (!v || v->type != PdfValue::kNumber) return fallback;
  if (v->number < -1e9 || v->number > 1e9) return fallback;
  return static_cast<int>(v->number);
}

// Where each object's value starts, in the file or in a decoded object stream.
struct ObjectPlace {
  // A view into the file or into a decoded object stream held by Found::decoded, which streams_
  // keeps alive.
  std::string_view text;
  size_t at = 0;
};

class Reader {
 public:
  Reader(std::string_view bytes, size_t max) : bytes_(bytes), max_(max) {}

  PdfOutcome Run(const PdfStreamFn& fn) {
    Index();
    Trailers();
    // Stops before any stream is decoded.
    if (out_.encrypted) return out_;
    // Object streams first: the file specifications inside them name embedded files.
    for (size_t k = 0; k < streams_.size(); ++k) {
      const PdfValue* type = streams_[k].dict.Get("Type");
      if (type && type->type == PdfValue::kName && type->text == "ObjStm") ObjectStream(streams_[k]);
    }
    Names();
    // Streams are given out in the order Index found them in the file.
    for (const Found& s : streams_) {
      PdfStream stream;
      stream.number = s.number;
      if (auto it = names_.find(s.number); it != names_.end()) stream.name = it->second;
      // An object stream reuses its one decoding instead of decoding again.
      if (s.decoded) {
        stream.bytes = *s.decoded;
        stream.decoded = s.result;
      } else {
        stream.decoded = Decode(s, &stream.bytes);
      }
      // A failed or unknown filter marks the outcome damaged, but the stream is still given out if
      // it has bytes.
      if (stream.decoded == PdfDecoded::kDamaged || stream.decoded == PdfDecoded::kUnsupported) out_.damaged = true;
      if (stream.decoded == PdfDecoded::kCut) out_.cut = true;
      // Empty streams are neither counted nor passed to fn.
      if (stream.bytes.empty()) continue;
      ++out_.streams;
      if (!fn(stream)) {
        out_.stopped = true;
        break;
      }
    }
    return out_;
  }

 private:
  struct Found {
    int number = 0;
    PdfValue dict;
    // The stream's encoded bytes, viewed in the file.
    std::string_view data;
    std::shared_ptr<std::string> decoded;  // object streams, decoded once
    PdfDecoded result = PdfDecoded::kWhole;
  };

  // Every "N G obj" of the file, its value and, after it, its stream.
  void Index() {
    size_t pos = 0;
    while (pos < bytes_.size()) {
      const size_t p = bytes_.find("obj", pos);
      if (p == std::string_view::npos) break;
      pos = p + 3;
      // Rejects words such as "object", where obj is followed by a regular byte.
      if (pos < bytes_.size() && IsRegular(bytes_[pos])) continue;
      size_t i = p;
      // White space must come before obj, which also rules out the obj of "endobj".
      if (i == 0 || !IsWhite(bytes_[i - 1])) continue;
      while (i > 0 && IsWhite(bytes_[i - 1])) --i;
      size_t gen_end = i;
      while (i > 0 && IsDigit(bytes_[i - 1])) --i;
      // Walks back over the generation, then white space, to the object number; e.g. "12 0 obj"
      // gives 12.
      if (i == gen_end || i == 0 || !IsWhite(bytes_[i - 1])) continue;
      while (i > 0 && IsWhite(bytes_[i - 1])) --i;
      const size_t num_end = i;
      while (i > 0 && IsDigit(bytes_[i - 1])) --i;
      // The number must have 1 to 9 digits and must not be joined to a regular byte before it.
      if (i == num_end || num_end - i > 9 || (i > 0 && IsRegular(bytes_[i - 1]))) continue;
      const int number = std::atoi(std::string(bytes_.substr(i, num_end - i)).c_str());
      // A later header with the same number replaces the earlier place.
      places_[number] = {bytes_, pos};
      size_t at = pos;
      PdfValue value = Parse(bytes_, &at, 0);
      SkipSpace(bytes_, &at);
      // A dictionary followed by "stream" is a stream; one CR, LF or CRLF after the keyword is not
      // part of the data.
      if (value.type == PdfValue::kDict && bytes_.substr(at, kStream.size()) == kStream) {
        Found f;
        f.number = number;
        f.dict = std::move(value);
        at += kStream.size();
        if (at < bytes_.size() && bytes_[at] == '\r') ++at;
        if (at < bytes_.size() && bytes_[at] == '\n') ++at;
        f.data = StreamData(f.dict, at);
        // Scanning resumes after the stream data, so "obj" inside binary data is never taken as a
        // header.
        pos = static_cast<size_t>(f.data.data() - bytes_.data()) + f.data.size();
        streams_.push_back(std::move(f));
      } else {
        pos = std::max(pos, at);
        // Only dictionaries are kept, for the file-name search.
        if (value.type == PdfValue::kDict) dicts_.push_back({number, std::move(value)});
      }
    }
  }

  // The stream's bytes from `at`: its /Length when "endstream" follows it, else up to
  // "endstream" (without the line end before it).
  std::string_view StreamData(const PdfValue& dict, size_t at) {
    // Length may be a reference; only objects already indexed can resolve it, and otherwise the
    // search for endstream is used.
    const PdfValue& length_value = Resolve(dict.Get("Length"));
    const double length = length_value.type == PdfValue::kNumber ? length_value.number : -1;
    // Length is used only if it fits in the file and endstream follows after optional white space
    // and comments.
    if (length >= 0 && length <= static_cast<double>(bytes_.size() - at)) {
      size_t end = at + static_cast<size_t>(length);
      size_t after = end;
      SkipSpace(bytes_, &after);
      if (bytes_.substr(after, kEndStream.size()) == kEndStream) return bytes_.substr(at, end - at);
    }
    const size_t end = bytes_.find(kEndStream, at);
    if (end == std::string_view::npos) {
      // Without endstream, the data runs to the end of the file and the outcome is damaged.
      out_.damaged = true;
      return bytes_.substr(at);
    }
    size_t e = end;
    // Drops an LF, a CR or a CRLF just before endstream.
    if (e > at && bytes_[e - 1] == '\n') --e;
    if (e > at && bytes_[e - 1] == '\r') --e;
    return bytes_.substr(at, e - at);
  }

  // A value, or the value its reference names (one step; each object parsed once).
  const PdfValue& Resolve(const PdfValue* v) {
    // A static null stands in for missing or unknown objects, so a reference can always be
    // returned.
    static const PdfValue kNone;
    if (!v) return kNone;
    if (v->type != PdfValue::kRef) return *v;
    // resolved_ is a std::map, so references to its values stay valid as entries are added.
    if (auto done = resolved_.find(v->ref); done != resolved_.end()) return done->second;
    auto it = places_.find(v->ref);
    if (it == places_.end()) return kNone;
    size_t at = it->second.at;
    // The target is parsed from its recorded start; a reference inside it is not followed.
    return resolved_[v->ref] = Parse(it->second.text, &at, 0);
  }

  // The trailers' and cross-reference streams' /Encrypt.
  void Trailers() {
    size_t pos = 0;
    // Every "trailer" keyword followed by a dictionary with /Encrypt marks the file encrypted.
    while ((pos = bytes_.find("trailer", pos)) != std::string_view::npos) {
      pos += 7;
      size_t at = pos;
      const PdfValue t = Parse(bytes_, &at, 0);
      if (t.type == PdfValue::kDict && t.Get("Encrypt")) out_.encrypted = true;
      pos = std::max(pos, at);
    }
    // Cross-reference streams carry the trailer keys in their own dictionary.
    for (const Found& s : streams_) {
      const PdfValue* type = s.dict.Get("Type");
      if (type && type->type == PdfValue::kName && type->text == "XRef" && s.dict.Get("Encrypt")) out_.encrypted = true;
    }
  }

  std::vector<PdfFilter> Filters(const PdfValue& dict) {
    std::vector<PdfFilter> chain;
    const PdfValue& filter = Resolve(dict.Get("Filter"));
    const PdfValue* parms_value = &Resolve(dict.Get("DecodeParms"));
    // DP is used only when DecodeParms is absent.
    if (parms_value->type == PdfValue::kNull) parms_value = &Resolve(dict.Get("DP"));
    const PdfValue& parms = *parms_value;
    std::vector<const PdfValue*> names;
    // Names that are not names are skipped, along with their parameters, since k indexes both
    // arrays.
    if (filter.type == PdfValue::kName) names.push_back(&filter);
    if (filter.type == PdfValue::kArray) {
      for (const PdfValue& f : filter.items) names.push_back(&f);
    }
    for (size_t k = 0; k < names.size(); ++k) {
      if (names[k]->type != PdfValue::kName) continue;
      PdfFilter f;
      f.name = names[k]->text;
      // A single parameter dictionary applies only to the first filter; an array gives one per
      // filter by position, and a missing entry leaves the defaults.
      const PdfValue* p = parms.type == PdfValue::kDict ? (k == 0 ? &parms : nullptr)
                          : parms.type == PdfValue::kArray && k < parms.items.size() ? &parms.items[k]
                                                       : nullptr;
      if (p && p->type == PdfValue::kDict) {
        f.predictor = IntOf(p->Get("Predictor"), 1);
        f.colors = IntOf(p->Get("Colors"), 1);
        f.bits_per_component = IntOf(p->Get("BitsPerComponent"), 8);
        f.columns = IntOf(p->Get("Columns"), 1);
        f.early_change = IntOf(p->Get("EarlyChange"), 1);
      }
      chain.push_back(std::move(f));
    }
    return chain;
  }

  PdfDecoded Decode(const Found& s, std::string* out) { return ApplyFilters(Filters(s.dict), s.data, max_, out); }

  // An object stream: "number offset" pairs, then the objects from /First.
  void ObjectStream(Found& s) {
    // places_ entries keep views into this string, which s.decoded keeps alive.
    auto decoded = std::make_shared<std::string>();
    s.result = Decode(s, decoded.get());
    s.decoded = decoded;
    const std::string_view text = *decoded;
    const int count = IntOf(s.dict.Get("N"), 0);
    const int first = IntOf(s.dict.Get("First"), -1);
    // Needs a positive count and a /First that lies inside the decoded text.
    if (count <= 0 || first < 0 || static_cast<size_t>(first) > text.size()) return;
    size_t pos = 0;
    for (int k = 0; k < count && pos < static_cast<size_t>(first); ++k) {
      const PdfValue num = Parse(text, &pos, kMaxNesting);  // plain numbers, never references
      const PdfValue off = Parse(text, &pos, kMaxNesting);
      if (num.type != PdfValue::kNumber || off.type != PdfValue::kNumber) break;
      // Offsets count from /First: First 40 and offset 15 put the object at 55.
      const double at = first + off.number;
      if (at < 0 || at >= static_cast<double>(text.size())) continue;
      const int number = IntOf(&num, -1);
      if (number < 0) continue;
      // An object that already has a place keeps it; this entry is used only for numbers not seen
      // before.
      if (places_.find(number) == places_.end()) places_[number] = {text, static_cast<size_t>(at)};
      size_t v = static_cast<size_t>(at);
      PdfValue value = Parse(text, &v, 0);
      if (value.type == PdfValue::kDict) dicts_.push_back({number, std::move(value)});
    }
  }

  // The embedded files' names: a file entry's /EF names the stream, its /UF or /F the file.
  void Names() {
    // UF is preferred over F, and only a non-empty string gives a name.
    const auto name_of = [this](const PdfValue& spec) {
      for (const char* key : {"UF", "F"}) {
        const PdfValue& v = Resolve(spec.Get(key));
        if (v.type == PdfValue::kString && !v.text.empty()) return TextString(v.text);
      }
      return std::string();
    };
    const auto note = [&](const PdfValue& spec) {
      const PdfValue& ef = Resolve(spec.Get("EF"));
      if (ef.type != PdfValue::kDict) return;
      const std::string name = name_of(spec);
      // EF's F and UF, when they are references, get the same name; a later spec naming the same
      // stream overwrites it.
      for (const char* key : {"F", "UF"}) {
        const PdfValue* target = ef.Get(key);
        if (target && target->type == PdfValue::kRef && !name.empty()) names_[target->ref] = LastPart(name);
      }
    };
    // dicts_ also holds the dictionaries from object streams, since those are read before Names
    // runs.
    for (const auto& [number, dict] : dicts_) {
      note(dict);
      // A file attachment annotation holds its file entry directly.
      if (const PdfValue* fs = dict.Get("FS"); fs && fs->type == PdfValue::kDict) note(*fs);
    }
  }

  // Cuts after the last backslash, slash or colon; e.g. "C:\docs\a.txt" gives "a.txt".
  static std::string LastPart(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
  }

  std::string_view bytes_;
  const size_t max_;
  PdfOutcome out_;
  // Object number to the place where its value starts.
  std::map<int, ObjectPlace> places_;
  std::vector<Found> streams_;
  // Every dictionary that is not a stream, with its object number, for the file-name search.
  std::vector<std::pair<int, PdfValue>> dicts_;
  // Stream object number to its embedded file's name.
  std::map<int, std::string> names_;
  // Parsed reference targets by object number.
  std::map<int, PdfValue> resolved_;
};

}  // namespace

// A linear search in key order; a value that is not a dictionary has no keys.
const PdfValue* PdfValue::Get(std::string_view key) const {
  if (type != kDict) return nullptr;
  for (size_t i = 0; i < keys.size() && i < items.size(); ++i) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

PdfValue ParsePdfValue(std::string_view text, size_t* pos) { return Parse(text, pos, 0); }

bool LooksLikePdf(std::string_view head) {
  // The header may follow other text, but not the binary header of another kind (an
  // archive whose first member is a PDF is the archive's).
  const size_t at = head.substr(0, 1024).find("%PDF-");
  // E.g. "%PDF-" at offset 10 after plain text passes, but any zero byte before it rejects the
  // file.
  return at != std::string_view::npos && head.substr(0, at).find('\0') == std::string_view::npos;
}

// bytes must stay valid for the whole call; each PdfStream passed to the callback lives only
// during that callback.
PdfOutcome ReadPdf(std::string_view bytes, size_t max, const PdfStreamFn& stream) {
  Reader reader(bytes, max);
  return reader.Run(stream);
}

}  // namespace zefo
