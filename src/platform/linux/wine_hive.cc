/*
 * Indexes the hive text once at construction: each header line that parses starts a block, which
 * records only its folded path and its byte range in text_, and whatever comes before the first
 * header is the preamble. Lookups go through by_folded_path_; an unchanged block's lines are
 * parsed again on each read, and Open copies them into an Edit the first time a change touches the
 * block. Serialize stitches the preamble, the raw ranges and the re-rendered edits back together
 * with one blank line between blocks. Insert keeps blocks_ in ComparePaths order.
 */
#include "platform/linux/wine_hive.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/linux/wine_hive_text.h"
#include "platform/utf16.h"

namespace zefo {

namespace {

// One parsed value line; raw is what Serialize writes, so a value nobody changed keeps its exact
// spelling.
struct Item {
  std::u16string name;
  RegistryValue value;
  std::string raw;  // the line(s) as written, with the final line feed
};

// Case-folds each element and joins the elements with backslashes; the result is the index key, so
// paths that differ only in letter case reach the same block.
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
  // Example: ["A"] against ["A","B"] has an equal common part, so the shorter one is less (-1),
  // which puts a parent before its children.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (int c = CompareFolded(a[i], b[i])) return c;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The block's body after its header line, split into logical lines (a line ending in a
// backslash continues on the next). Each gets its text with the final line feed.
template <typename F>
void ForEachLine(std::string_view body, F&& f) {
  // Carriage returns just before a newline are skipped when looking for the continuation
  // backslash; a last piece with no newline runs to the end of body.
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
      // An empty logical line cannot continue; otherwise a backslash before the line end pulls in
      // the next physical line.
      if (last == start || body[last - 1] != '\\') break;
    }
    f(body.substr(start, end - start));
    start = end;
  }
}

// Strips any run of trailing \n and \r, so CRLF files parse like LF files.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Keeps at most one line feed at the end of a piece of text.
size_t TrimmedSize(std::string_view s) {
  // Example: "x\n\n\n" loses one line feed per pass, giving "x\n"; "x\n\r\n" drops "\r\n" at once,
  // also giving "x\n".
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
  // The block's content once it has changed. Serialize writes the header from path and ticks, then
  // every option, then every item, so options end up ahead of the values.
  struct Edit {
    HivePath path;
    uint64_t ticks = 0;
    std::vector<std::string> options;  // lines other than values and #time, kept as written
    std::vector<Item> items;           // value lines
  };
  std::string folded;
  size_t raw_begin = 0, raw_size = 0;  // the block's text in text_ while unchanged
  // Null while the block's bytes in text_ are still what Serialize writes.
  std::unique_ptr<Edit> edit;          // set once the block changed
  bool changed() const { return edit != nullptr; }
};

WineHive::WineHive() = default;
WineHive::WineHive(WineHive&&) noexcept = default;
WineHive& WineHive::operator=(WineHive&&) noexcept = default;
WineHive::~WineHive() = default;

// Lines are scanned one by one. A header that parses closes the previous block, trimmed of
// trailing blank lines, and opens a new one; any other line belongs to the current block or to the
// preamble. Two blocks with the same folded path both stay in blocks_.
WineHive::WineHive(std::string text) : text_(std::move(text)) {
  const std::string_view t = text_;
  size_t line = 0;
  Block* current = nullptr;
  size_t preamble_end = t.size();
  while (line < t.size()) {
    size_t nl = t.find('\n', line);
    const size_t next = nl == std::string_view::npos ? t.size() : nl + 1;
    HivePath path;
    if (t[line] == '[' && ParseHiveHeader(WithoutLineEnd(t.substr(line, next - line)), &path)) {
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
  // The last block runs to the end of the text.
  if (current) current->raw_size = TrimmedSize(t.substr(current->raw_begin));
  preamble_ = t.substr(0, TrimmedSize(t.substr(0, preamble_end)));
  Index();
}

// Example: arch "win64" appends "\n#arch=win64\n" after the comment line. The text goes through
// the constructor, so preamble_ holds it all and blocks_ stays empty.
WineHive WineHive::Empty(const std::string& relative_to, const std::string& arch) {
  std::string text = std::string(kMagic) + "\n;; All keys relative to " + relative_to + "\n";
  if (!arch.empty()) text += "\n#arch=" + arch + "\n";
  return WineHive(std::move(text));
}

// emplace does not overwrite, so when folded paths repeat, the first block in file order is the
// one indexed.
void WineHive::Index() {
  by_folded_path_.clear();
  by_folded_path_.reserve(blocks_.size());
  for (const auto& b : blocks_) by_folded_path_.emplace(b->folded, b.get());
}

// The magic must be followed by the end of the text or a line end, so "WINE REGISTRY Version 22"
// is rejected.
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
  // When no newline follows, find gives npos, and substr stops at the end of the preamble.
  return std::string(WithoutLineEnd(preamble_.substr(b, preamble_.find('\n', b) - b)));
}

std::string WineHive::Arch() const {
  // The leading line feed means the option must begin a line other than the first.
  static constexpr std::string_view kOption = "\n#arch=";
  const size_t at = preamble_.find(kOption);
  if (at == std::string_view::npos) return "";
  const size_t b = at + kOption.size();
  return std::string(WithoutLineEnd(preamble_.substr(b, preamble_.find('\n', b) - b)));
}

namespace {

// The items and other lines of an unchanged block's text.
void ParseBody(std::string_view raw, std::vector<std::string>* options, std::vector<Item>* items) {
  // A block with only a header line has no body. With options null, as when reading, lines that
  // are not values are dropped. Otherwise every non-empty line except #time= is kept, and the
  // Edit's ticks stand in for #time.
  const size_t header_end = raw.find('\n');
  if (header_end == std::string_view::npos) return;
  ForEachLine(raw.substr(header_end + 1), [&](std::string_view line) {
    Item item;
    if (ParseHiveValueLine(WithoutLineEnd(line), &item.name, &item.value)) {
      item.raw = std::string(line);
      // A last line with no line feed gets one, so an edited block always ends in a line feed.
      if (item.raw.back() != '\n') item.raw.push_back('\n');
      items->push_back(std::move(item));
    } else if (options && line.substr(0, 6) != "#time=" && !WithoutLineEnd(line).empty()) {
      options->emplace_back(line);
      if (options->back().back() != '\n') options->back().push_back('\n');
    }
  });
}

}  // namespace

// The separator adds a blank line: one "\n" after a piece that already ends in a line feed, two
// after one that does not. The first block after an empty preamble gets no separator.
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
    sink(HiveHeaderLines(b->edit->path, b->edit->ticks));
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

// For an unchanged block, the header is parsed again on every call; Insert's search and SubKeys
// pay this cost for each block they touch.
HivePath WineHive::PathOf(const Block& b) const {
  if (b.changed()) return b.edit->path;
  const std::string_view t = std::string_view(text_).substr(b.raw_begin, b.raw_size);
  HivePath path;
  ParseHiveHeader(WithoutLineEnd(t.substr(0, t.find('\n'))), &path);
  return path;
}

WineHive::Block* WineHive::Find(const HivePath& path) const {
  const auto it = by_folded_path_.find(Fold(path));
  return it == by_folded_path_.end() ? nullptr : it->second;
}

bool WineHive::HasDescendant(const HivePath& path) const {
  // At the root, any block counts except a single one whose header parsed to an empty path.
  if (path.empty()) return !blocks_.empty() && (blocks_.size() > 1 || !blocks_[0]->folded.empty());
  // The trailing backslash keeps "ab" from counting as a descendant of "a", and the size check
  // excludes the key itself.
  const std::string prefix = Fold(path) + "\\";
  for (const auto& b : blocks_) {
    if (b->folded.size() > prefix.size() && b->folded.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

bool WineHive::KeyExists(const HivePath& path) const {
  // A key with no block of its own still exists when some block lies below it.
  return path.empty() || Find(path) != nullptr || HasDescendant(path);
}

// A linear scan over every block. seen removes repeated child names without regard to case, and a
// child's written name comes from the first block under it in file order.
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
    // The guard skips a block whose parsed header turns out no longer than path.
    if (full.size() > path.size()) names.push_back(full[path.size()]);
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::u16string& a, const std::u16string& b) { return CompareFolded(a, b) < 0; });
  return names;
}

// Only the indexed block is read, and its values come in file order; repeated names are all
// listed.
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

// Names match without regard to case, and because the loop goes on past a match, the last matching
// line is the one returned.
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

// A key is a link only when it has an exact "#link" option and a SymbolicLinkValue of type
// kRegLink; the data is read as UTF-16LE.
std::u16string WineHive::LinkTarget(const HivePath& path) const {
  const Block* b = Find(path);
  if (!b) return u"";
  bool link = false;
  if (b->changed()) {
    for (const std::string& o : b->edit->options) link = link || WithoutLineEnd(o) == "#link";
  } else {
    // Every lookup asks this of each key on its path: only a block that holds the option's
    // text at all is parsed.
    const std::string_view raw = std::string_view(text_).substr(b->raw_begin, b->raw_size);
    // A quick filter: text such as "#linkx" also passes here, so the parsed options must still
    // equal "#link" exactly.
    if (raw.find("\n#link") == std::string_view::npos) return u"";
    std::vector<std::string> options;
    std::vector<Item> items;
    ParseBody(raw, &options, &items);
    for (const std::string& o : options) link = link || WithoutLineEnd(o) == "#link";
  }
  RegistryValue v;
  if (!link || !GetValue(path, u"SymbolicLinkValue", &v) || v.type != kRegLink) return u"";
  return Utf16LeUnits(v.data);
}

// The new block starts changed, with no options or items. lower_bound expects blocks_ to be sorted
// by ComparePaths; in a file out of that order it lands before the first block that is not less.
// Callers use this only after Find has failed, so the map entry is new.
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
  // A key that exists, even only through a block below it, gets no block of its own.
  if (KeyExists(path)) return true;
  Insert(path, now_ticks);
  return true;
}

bool WineHive::SetValue(const HivePath& path, const std::u16string& name, const RegistryValue& value,
                        uint64_t now_ticks) {
  Block* b = Find(path);
  // Open stamps now_ticks on both a new block and an existing one.
  if (!b) b = Insert(path, now_ticks);
  Open(b, now_ticks);
  std::vector<Item>& items = b->edit->items;
  Item item;
  item.name = name;
  item.value = value;
  item.raw = HiveValueLine(name, value);
  // The search runs from the end, so among repeated names it replaces the last one, the one
  // GetValue returns; the earlier ones stay.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (CompareFolded(it->name, name) == 0) {
      item.name = it->name;  // the name keeps the letter case it was first written with
      item.raw = HiveValueLine(item.name, value);
      *it = std::move(item);
      return true;
    }
  }
  // Example: with items A and C, adding B gives A, B, C; in an unsorted block it goes before the
  // first item that sorts after it.
  const auto at = std::find_if(items.begin(), items.end(), [&](const Item& x) { return CompareFolded(x.name, name) > 0; });
  items.insert(at, std::move(item));
  return true;
}

bool WineHive::DeleteValue(const HivePath& path, const std::u16string& name, uint64_t now_ticks) {
  Block* b = Find(path);
  if (!b) return false;
  RegistryValue unused;
  // Checked first, so a missing value returns false without opening the block or renewing its
  // time.
  if (!GetValue(path, name, &unused)) return false;
  Open(b, now_ticks);
  std::vector<Item>& items = b->edit->items;
  // Every line whose name matches without regard to case is removed.
  items.erase(std::remove_if(items.begin(), items.end(), [&](const Item& x) { return CompareFolded(x.name, name) == 0; }),
              items.end());
  return true;
}

bool WineHive::DeleteKey(const HivePath& path, uint64_t now_ticks) {
  // The root and keys that have subkeys are refused; a key with no block of its own fails at Find.
  if (path.empty() || HasDescendant(path)) return false;
  Block* b = Find(path);
  if (!b) return false;
  const std::string folded = b->folded;
  by_folded_path_.erase(folded);
  // Matched by pointer, because a second block may share the same folded path.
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
  // Example: deleting A\B, when A has no block and no other subkey, inserts an empty [A] block so
  // that A stays a key.
  if (!parent.empty() && !KeyExists(parent)) Insert(parent, now_ticks);
  return true;
}

uint64_t WineHive::NowTicks() {
  const auto since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // Dividing nanoseconds by 100 gives 100 ns ticks since 1970; kHiveTicks1601To1970 moves them to
  // a count from 1601.
  return static_cast<uint64_t>(since_1970.count() / 100) + kHiveTicks1601To1970;
}

// The lines are parsed only on the first change; later calls just renew the time.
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
