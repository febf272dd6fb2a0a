#include "platform/linux/wine_hive.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>

#include "platform/utf16.h"

namespace zefo {

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicks1601To1970 = 116444736000000000ull;

struct Item {
  std::u16string name;
  RegistryValue value;
  std::string raw;  // the line(s) as written, with the final line feed
};

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// One code point from UTF-8 at s[*i] (a byte that starts no valid sequence is taken as
// Latin-1), advancing *i.
uint32_t NextCodePoint(std::string_view s, size_t* i) {
  const unsigned char c = static_cast<unsigned char>(s[*i]);
  size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (len > 1 && *i + len <= s.size()) {
    uint32_t cp = c & (0x7F >> len);
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[*i + k]);
      ok = ok && (t & 0xC0) == 0x80;
      cp = cp << 6 | (t & 0x3F);
    }
    if (ok) {
      *i += len;
      return cp;
    }
  }
  *i += 1;
  return c;
}

void AppendCodePoint(uint32_t cp, std::u16string* out) {
  if (cp >= 0x10000 && cp < 0x110000) {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(cp));
  }
}

std::string Utf16Bytes(const std::u16string& u) {
  std::string b;
  b.reserve(u.size() * 2);
  for (char16_t c : u) {
    b.push_back(static_cast<char>(c & 0xFF));
    b.push_back(static_cast<char>(c >> 8));
  }
  return b;
}

std::u16string Utf16Units(const std::string& bytes) {
  std::u16string u;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    u.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return u;
}

std::string Fold(const HivePath& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out.push_back('\\');
    std::u16string f = path[i];
    for (char16_t& c : f) c = FoldCase(c);
    out += FromUtf16(f);
  }
  return out;
}

// Depth-first order with siblings sorted: element by element, a parent before its children.
int ComparePaths(const HivePath& a, const HivePath& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (int c = CompareFolded(a[i], b[i])) return c;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The header line "[escaped path] seconds" -> the path; false when it is no header.
bool ParseHeader(std::string_view line, HivePath* path) {
  if (line.empty() || line[0] != '[') return false;
  std::u16string text;
  size_t used = 0;
  if (!UnescapeHiveText(line.substr(1), ']', &text, &used)) return false;
  path->clear();
  std::u16string element;
  for (char16_t c : text) {
    if (c == u'\\') {
      if (!element.empty()) path->push_back(std::move(element));
      element.clear();
    } else {
      element.push_back(c);
    }
  }
  if (!element.empty()) path->push_back(std::move(element));
  return true;
}

// "str(2):" style type prefixes; at s[*pos] a hex number closed by "):".
bool ParseTypeNumber(std::string_view s, size_t* pos, uint32_t* type) {
  uint32_t t = 0;
  size_t digits = 0;
  while (*pos < s.size() && IsHex(s[*pos]) && digits < 8) {
    t = t << 4 | static_cast<uint32_t>(HexValue(s[(*pos)++]));
    ++digits;
  }
  if (digits == 0 || s.substr(*pos, 2) != "):") return false;
  *pos += 2;
  *type = t;
  return true;
}

bool ParseData(std::string_view d, RegistryValue* v) {
  size_t pos = 0;
  uint32_t type = kRegSz;
  auto starts = [&](std::string_view p) { return d.substr(pos, p.size()) == p; };
  if (starts("str(")) {
    pos += 4;
    if (!ParseTypeNumber(d, &pos, &type)) return false;
  }
  if (pos < d.size() && d[pos] == '"') {
    std::u16string text;
    size_t used = 0;
    if (!UnescapeHiveText(d.substr(pos + 1), '"', &text, &used)) return false;
    text.push_back(0);
    v->type = type;
    v->data = Utf16Bytes(text);
    return true;
  }
  if (type != kRegSz || pos != 0) return false;
  if (starts("dword:")) {
    pos += 6;
    uint32_t n = 0;
    size_t digits = 0;
    while (pos < d.size() && IsHex(d[pos]) && digits < 8) {
      n = n << 4 | static_cast<uint32_t>(HexValue(d[pos++]));
      ++digits;
    }
    if (digits == 0) return false;
    v->type = kRegDword;
    v->data = std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                          static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24)};
    return true;
  }
  if (starts("hex:")) {
    pos += 4;
    type = kRegBinary;
  } else if (starts("hex(")) {
    pos += 4;
    if (!ParseTypeNumber(d, &pos, &type)) return false;
  } else {
    return false;
  }
  std::string bytes;
  while (pos < d.size()) {
    const char c = d[pos];
    if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\') {
      ++pos;
      continue;
    }
    if (!IsHex(c)) return false;
    int b = HexValue(c);
    ++pos;
    if (pos < d.size() && IsHex(d[pos])) b = b << 4 | HexValue(d[pos++]);
    bytes.push_back(static_cast<char>(b));
  }
  v->type = type;
  v->data = std::move(bytes);
  return true;
}

// A value line: "@=data" or "\"name\"=data".
bool ParseValueLine(std::string_view line, Item* item) {
  size_t pos;
  item->name.clear();
  if (!line.empty() && line[0] == '@') {
    pos = 1;
  } else if (!line.empty() && line[0] == '"') {
    size_t used = 0;
    if (!UnescapeHiveText(line.substr(1), '"', &item->name, &used)) return false;
    pos = 1 + used + 1;
  } else {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  return ParseData(line.substr(pos + 1), &item->value);
}

// The block's body after its header line, split into logical lines (a line ending in a
// backslash continues on the next). Each gets its text with the final line feed.
template <typename F>
void ForEachLine(std::string_view body, F&& f) {
  size_t start = 0;
  while (start < body.size()) {
    size_t end = start;
    for (;;) {
      const size_t nl = body.find('\n', end);
      if (nl == std::string_view::npos) {
        end = body.size();
        break;
      }
      size_t last = nl;
      while (last > end && body[last - 1] == '\r') --last;
      end = nl + 1;
      if (last == start || body[last - 1] != '\\') break;
    }
    f(body.substr(start, end - start));
    start = end;
  }
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string ValueLine(const std::u16string& name, const RegistryValue& v) {
  std::string out;
  if (name.empty()) {
    out = "@=";
  } else {
    out = "\"" + EscapeHiveText(name, '"', '"') + "\"=";
  }
  size_t count = out.size();
  const std::u16string units = Utf16Units(v.data);
  const bool string_type = v.type == kRegSz || v.type == kRegExpandSz || v.type == kRegMultiSz;
  if (string_type && v.data.size() >= 2 && v.data.size() % 2 == 0 && units.back() == 0) {
    char prefix[16] = "";
    if (v.type != kRegSz) std::snprintf(prefix, sizeof(prefix), "str(%x):", v.type);
    out += prefix;
    out += "\"" + EscapeHiveText(units.substr(0, units.size() - 1), '"', '"') + "\"\n";
    return out;
  }
  char buffer[32];
  if (v.type == kRegDword && v.data.size() == 4) {
    const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(v.data[i])); };
    std::snprintf(buffer, sizeof(buffer), "dword:%08x\n", b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    return out + buffer;
  }
  if (v.type == kRegBinary) {
    std::snprintf(buffer, sizeof(buffer), "hex:");
  } else {
    std::snprintf(buffer, sizeof(buffer), "hex(%x):", v.type);
  }
  out += buffer;
  count += std::char_traits<char>::length(buffer);
  for (size_t i = 0; i < v.data.size(); ++i) {
    std::snprintf(buffer, sizeof(buffer), "%02x", static_cast<unsigned char>(v.data[i]));
    out += buffer;
    count += 2;
    if (i + 1 < v.data.size()) {
      out.push_back(',');
      if (++count > 76) {
        out += "\\\n  ";
        count = 2;
      }
    }
  }
  out.push_back('\n');
  return out;
}

std::string HeaderLines(const HivePath& path, uint64_t ticks) {
  std::string out = "[";
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += "\\\\";
    out += EscapeHiveText(path[i], '[', ']');
  }
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "] %u\n#time=%x%08x\n",
                static_cast<unsigned>((ticks - kTicks1601To1970) / kTicksPerSecond),
                static_cast<unsigned>(ticks >> 32), static_cast<unsigned>(ticks & 0xFFFFFFFFu));
  return out + buffer;
}

// Keeps at most one line feed at the end of a piece of text.
size_t TrimmedSize(std::string_view s) {
  size_t n = s.size();
  while (n >= 2 && s[n - 1] == '\n' && (s[n - 2] == '\n' || (s[n - 2] == '\r' && n >= 3 && s[n - 3] == '\n'))) {
    n -= s[n - 2] == '\r' ? 2 : 1;
  }
  return n;
}

}  // namespace

// A key's block. Only its folded path and its place in the text are kept while it is
// unchanged (a hive of thousands of keys stays small); its path is read from its header
// when needed. A changed block holds its parsed lines.
struct WineHive::Block {
  struct Edit {
    HivePath path;
    uint64_t ticks = 0;
    std::vector<std::string> options;  // lines other than values and #time, kept as written
    std::vector<Item> items;           // value lines
  };
  std::string folded;
  size_t raw_begin = 0, raw_size = 0;  // the block's text in text_ while unchanged
  std::unique_ptr<Edit> edit;          // set once the block changed
  bool changed() const { return edit != nullptr; }
};

std::string EscapeHiveText(const std::u16string& text, char quote_a, char quote_b) {
  static const char kEscapes[33] = ".......abtnvfr.............e....";
  std::string out;
  out.reserve(text.size());
  char buffer[16];
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool has_next = i + 1 < text.size();
    if (c > 127) {
      const bool hex_follows = has_next && text[i + 1] < 128 && IsHex(static_cast<char>(text[i + 1]));
      std::snprintf(buffer, sizeof(buffer), hex_follows ? "\\x%04x" : "\\x%x", static_cast<unsigned>(c));
      out += buffer;
    } else if (c < 32) {
      if (kEscapes[c] != '.') {
        out.push_back('\\');
        out.push_back(kEscapes[c]);
      } else {
        const bool octal_follows = has_next && text[i + 1] >= '0' && text[i + 1] <= '7';
        std::snprintf(buffer, sizeof(buffer), octal_follows ? "\\%03o" : "\\%o", static_cast<unsigned>(c));
        out += buffer;
      }
    } else {
      if (c == '\\' || c == quote_a || c == quote_b) out.push_back('\\');
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool UnescapeHiveText(std::string_view s, char end, std::u16string* out, size_t* used) {
  out->clear();
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == end) {
      *used = i;
      return true;
    }
    if (c != '\\') {
      AppendCodePoint(NextCodePoint(s, &i), out);
      continue;
    }
    if (++i >= s.size()) return false;
    const char e = s[i];
    switch (e) {
      case 'a': out->push_back(7); ++i; break;
      case 'b': out->push_back(8); ++i; break;
      case 'e': out->push_back(27); ++i; break;
      case 'f': out->push_back(12); ++i; break;
      case 'n': out->push_back(10); ++i; break;
      case 'r': out->push_back(13); ++i; break;
      case 't': out->push_back(9); ++i; break;
      case 'v': out->push_back(11); ++i; break;
      case 'x': {
        ++i;
        uint32_t v = 0;
        size_t digits = 0;
        while (i < s.size() && digits < 4 && IsHex(s[i])) {
          v = v << 4 | static_cast<uint32_t>(HexValue(s[i++]));
          ++digits;
        }
        out->push_back(digits ? static_cast<char16_t>(v) : u'x');
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          uint32_t v = 0;
          for (size_t digits = 0; digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++digits) {
            v = v * 8 + static_cast<uint32_t>(s[i++] - '0');
          }
          out->push_back(static_cast<char16_t>(v));
        } else {
          AppendCodePoint(NextCodePoint(s, &i), out);
        }
    }
  }
  return false;
}

WineHive::WineHive() = default;
WineHive::WineHive(WineHive&&) noexcept = default;
WineHive& WineHive::operator=(WineHive&&) noexcept = default;
WineHive::~WineHive() = default;

WineHive::WineHive(std::string text) : text_(std::move(text)) {
  const std::string_view t = text_;
  size_t line = 0;
  Block* current = nullptr;
  size_t preamble_end = t.size();
  while (line < t.size()) {
    size_t nl = t.find('\n', line);
    const size_t next = nl == std::string_view::npos ? t.size() : nl + 1;
    HivePath path;
    if (t[line] == '[' && ParseHeader(WithoutLineEnd(t.substr(line, next - line)), &path)) {
      if (current) {
        current->raw_size = TrimmedSize(t.substr(current->raw_begin, line - current->raw_begin));
      } else {
        preamble_end = line;
      }
      auto b = std::make_unique<Block>();
      b->folded = Fold(path);
      b->raw_begin = line;
      current = b.get();
      blocks_.push_back(std::move(b));
    }
    line = next;
  }
  if (current) current->raw_size = TrimmedSize(t.substr(current->raw_begin));
  preamble_ = t.substr(0, TrimmedSize(t.substr(0, preamble_end)));
  Index();
}

WineHive WineHive::Empty(const std::string& relative_to, const std::string& arch) {
  std::string text = std::string(kMagic) + "\n;; All keys relative to " + relative_to + "\n";
  if (!arch.empty()) text += "\n#arch=" + arch + "\n";
  return WineHive(std::move(text));
}

void WineHive::Index() {
  by_folded_path_.clear();
  by_folded_path_.reserve(blocks_.size());
  for (const auto& b : blocks_) by_folded_path_.emplace(b->folded, b.get());
}

bool WineHive::Valid() const {
  const std::string_view t = text_;
  return t.substr(0, kMagic.size()) == kMagic &&
         (t.size() == kMagic.size() || t[kMagic.size()] == '\n' || t[kMagic.size()] == '\r');
}

std::string WineHive::RelativeTo() const {
  static constexpr std::string_view kComment = ";; All keys relative to ";
  const size_t at = preamble_.find(kComment);
  if (at == std::string_view::npos) return "";
  const size_t b = at + kComment.size();
  return std::string(WithoutLineEnd(preamble_.substr(b, preamble_.find('\n', b) - b)));
}

std::string WineHive::Arch() const {
  static constexpr std::string_view kOption = "\n#arch=";
  const size_t at = preamble_.find(kOption);
  if (at == std::string_view::npos) return "";
  const size_t b = at + kOption.size();
  return std::string(WithoutLineEnd(preamble_.substr(b, preamble_.find('\n', b) - b)));
}

namespace {

// The items and other lines of an unchanged block's text.
void ParseBody(std::string_view raw, std::vector<std::string>* options, std::vector<Item>* items) {
  const size_t header_end = raw.find('\n');
  if (header_end == std::string_view::npos) return;
  ForEachLine(raw.substr(header_end + 1), [&](std::string_view line) {
    Item item;
    if (ParseValueLine(WithoutLineEnd(line), &item)) {
      item.raw = std::string(line);
      if (item.raw.back() != '\n') item.raw.push_back('\n');
      items->push_back(std::move(item));
    } else if (options && line.substr(0, 6) != "#time=" && !WithoutLineEnd(line).empty()) {
      options->emplace_back(line);
      if (options->back().back() != '\n') options->back().push_back('\n');
    }
  });
}

}  // namespace

void WineHive::Serialize(const std::function<void(std::string_view)>& sink) const {
  sink(preamble_);
  bool ends_in_line_feed = preamble_.empty() || preamble_.back() == '\n';
  bool any = !preamble_.empty();
  for (const auto& b : blocks_) {
    if (any) sink(ends_in_line_feed ? "\n" : "\n\n");
    any = true;
    if (!b->changed()) {
      const std::string_view raw = std::string_view(text_).substr(b->raw_begin, b->raw_size);
      sink(raw);
      ends_in_line_feed = !raw.empty() && raw.back() == '\n';
      continue;
    }
    sink(HeaderLines(b->edit->path, b->edit->ticks));
    for (const std::string& o : b->edit->options) sink(o);
    for (const Item& item : b->edit->items) sink(item.raw);
    ends_in_line_feed = true;
  }
}

std::string WineHive::Serialize() const {
  std::string out;
  out.reserve(text_.size() + 4096);
  Serialize([&out](std::string_view piece) { out.append(piece); });
  return out;
}

HivePath WineHive::PathOf(const Block& b) const {
  if (b.changed()) return b.edit->path;
  const std::string_view t = std::string_view(text_).substr(b.raw_begin, b.raw_size);
  HivePath path;
  ParseHeader(WithoutLineEnd(t.substr(0, t.find('\n'))), &path);
  return path;
}

WineHive::Block* WineHive::Find(const HivePath& path) const {
  const auto it = by_folded_path_.find(Fold(path));
  return it == by_folded_path_.end() ? nullptr : it->second;
}

bool WineHive::HasDescendant(const HivePath& path) const {
  if (path.empty()) return !blocks_.empty() && (blocks_.size() > 1 || !blocks_[0]->folded.empty());
  const std::string prefix = Fold(path) + "\\";
  for (const auto& b : blocks_) {
    if (b->folded.size() > prefix.size() && b->folded.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

bool WineHive::KeyExists(const HivePath& path) const {
  return path.empty() || Find(path) != nullptr || HasDescendant(path);
}

std::vector<std::u16string> WineHive::SubKeys(const HivePath& path) const {
  const std::string prefix = path.empty() ? "" : Fold(path) + "\\";
  std::vector<std::u16string> names;
  std::unordered_map<std::string, bool> seen;
  for (const auto& b : blocks_) {
    if (b->folded.size() <= prefix.size() || b->folded.compare(0, prefix.size(), prefix) != 0) continue;
    if (path.empty() && b->folded.empty()) continue;
    // The child's folded name decides; its written name is read from the first block under it.
    const size_t end = b->folded.find('\\', prefix.size());
    if (!seen.emplace(b->folded.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size()), true).second) {
      continue;
    }
    const HivePath full = PathOf(*b);
    if (full.size() > path.size()) names.push_back(full[path.size()]);
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::u16string& a, const std::u16string& b) { return CompareFolded(a, b) < 0; });
  return names;
}

std::vector<std::pair<std::u16string, RegistryValue>> WineHive::Values(const HivePath& path) const {
  std::vector<std::pair<std::u16string, RegistryValue>> out;
  const Block* b = Find(path);
  if (!b) return out;
  std::vector<Item> parsed;
  const std::vector<Item>* items = b->changed() ? &b->edit->items : &parsed;
  if (!b->changed()) {
    ParseBody(std::string_view(text_).substr(b->raw_begin, b->raw_size), nullptr, &parsed);
    items = &parsed;
  }
  for (const Item& item : *items) out.emplace_back(item.name, item.value);
  return out;
}

bool WineHive::GetValue(const HivePath& path, const std::u16string& name, RegistryValue* value) const {
  bool found = false;
  for (auto& [n, v] : Values(path)) {
    if (CompareFolded(n, name) == 0) {
      *value = std::move(v);  // a later line of the same name wins, as when Wine loads it
      found = true;
    }
  }
  return found;
}

std::u16string WineHive::LinkTarget(const HivePath& path) const {
  const Block* b = Find(path);
  if (!b) return u"";
  bool link = false;
  if (b->changed()) {
    for (const std::string& o : b->edit->options) link = link || WithoutLineEnd(o) == "#link";
  } else {
    std::vector<std::string> options;
    std::vector<Item> items;
    ParseBody(std::string_view(text_).substr(b->raw_begin, b->raw_size), &options, &items);
    for (const std::string& o : options) link = link || WithoutLineEnd(o) == "#link";
  }
  RegistryValue v;
  if (!link || !GetValue(path, u"SymbolicLinkValue", &v) || v.type != kRegLink) return u"";
  return Utf16Units(v.data);
}

WineHive::Block* WineHive::Insert(const HivePath& path, uint64_t now_ticks) {
  auto b = std::make_unique<Block>();
  b->folded = Fold(path);
  b->edit = std::make_unique<Block::Edit>();
  b->edit->path = path;
  b->edit->ticks = now_ticks;
  const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), path,
                                   [this](const std::unique_ptr<Block>& x, const HivePath& p) {
                                     return ComparePaths(PathOf(*x), p) < 0;
                                   });
  Block* raw = b.get();
  blocks_.insert(at, std::move(b));
  by_folded_path_.emplace(raw->folded, raw);
  return raw;
}

bool WineHive::CreateKey(const HivePath& path, uint64_t now_ticks) {
  if (KeyExists(path)) return true;
  Insert(path, now_ticks);
  return true;
}

bool WineHive::SetValue(const HivePath& path, const std::u16string& name, const RegistryValue& value,
                        uint64_t now_ticks) {
  Block* b = Find(path);
  if (!b) b = Insert(path, now_ticks);
  Open(b, now_ticks);
  std::vector<Item>& items = b->edit->items;
  Item item;
  item.name = name;
  item.value = value;
  item.raw = ValueLine(name, value);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (CompareFolded(it->name, name) == 0) {
      item.name = it->name;  // the name keeps the letter case it was first written with
      item.raw = ValueLine(item.name, value);
      *it = std::move(item);
      return true;
    }
  }
  const auto at = std::find_if(items.begin(), items.end(), [&](const Item& x) { return CompareFolded(x.name, name) > 0; });
  items.insert(at, std::move(item));
  return true;
}

bool WineHive::DeleteValue(const HivePath& path, const std::u16string& name, uint64_t now_ticks) {
  Block* b = Find(path);
  if (!b) return false;
  RegistryValue unused;
  if (!GetValue(path, name, &unused)) return false;
  Open(b, now_ticks);
  std::vector<Item>& items = b->edit->items;
  items.erase(std::remove_if(items.begin(), items.end(), [&](const Item& x) { return CompareFolded(x.name, name) == 0; }),
              items.end());
  return true;
}

bool WineHive::DeleteKey(const HivePath& path, uint64_t now_ticks) {
  if (path.empty() || HasDescendant(path)) return false;
  Block* b = Find(path);
  if (!b) return false;
  const std::string folded = b->folded;
  by_folded_path_.erase(folded);
  blocks_.erase(std::find_if(blocks_.begin(), blocks_.end(),
                             [b](const std::unique_ptr<Block>& x) { return x.get() == b; }));
  // A second block of the same key (a hand-edited file) takes its place in the index.
  for (const auto& other : blocks_) {
    if (other->folded == folded) {
      by_folded_path_.emplace(folded, other.get());
      break;
    }
  }
  // The parent stays a key even when this was its last subkey.
  const HivePath parent(path.begin(), path.end() - 1);
  if (!parent.empty() && !KeyExists(parent)) Insert(parent, now_ticks);
  return true;
}

uint64_t WineHive::NowTicks() {
  const auto since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<uint64_t>(since_1970.count() / 100) + kTicks1601To1970;
}

void WineHive::Open(Block* b, uint64_t now_ticks) {
  if (!b->changed()) {
    auto edit = std::make_unique<Block::Edit>();
    edit->path = PathOf(*b);
    ParseBody(std::string_view(text_).substr(b->raw_begin, b->raw_size), &edit->options, &edit->items);
    b->edit = std::move(edit);
  }
  b->edit->ticks = now_ticks;
}

}  // namespace zefo
