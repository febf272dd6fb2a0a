/*
 * Builds the signature table from decoded database text, from ready lists, or from byte parts kept
 * elsewhere, and turns a table back into parts. Text and record tables own their fingerprint and
 * name lists. A table of parts holds only views and makes its lists on first use. Every kind of
 * table indexes its fingerprints in a FingerprintIndex, whose Find gives the list position that
 * picks the name. LoadSignatureDatabase reads and decodes a file, then parses it with FromText.
 */
#include "signatures/signature_table.h"

#include <algorithm>
#include <cstring>

#include "core/file_helpers.h"
#include "core/sip_hash.h"

namespace zefo {
namespace {

// Word i of a byte table of 32-bit numbers in machine order; the caller keeps i in range.
uint32_t Word(std::string_view words, size_t i) {
  uint32_t v;
  std::memcpy(&v, words.data() + 4 * i, 4);
  return v;
}

void PutWord(std::string* s, uint32_t v) { s->append(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

SignatureTable SignatureTable::FromText(std::string_view text) {
  SignatureTable t;
  // Hashes the whole text, so equal texts give equal identities.
  t.identity_ = SipHash64(SipKey{}, text);
  size_t end = text.find('\r');
  std::string_view header = text.substr(0, end);
  // Drops 8 leading characters and the last one: "ZEFO-DB 2015-01-24X" gives "2015-01-24", and a
  // 9-character header gives an empty date.
  if (header.size() >= 9) t.date_ = std::string(header.substr(8, header.size() - 9));
  // One record a line: the lists are sized once (every scan loads the table first).
  const size_t lines = std::min<size_t>(std::count(text.begin(), text.end(), '\r'), kMaxSignatureRecords);
  std::vector<std::string>& fingerprints = t.lists_.fingerprints;
  std::vector<std::string>& names = t.lists_.names;
  fingerprints.reserve(lines);
  names.reserve(lines);
  // With no carriage return, end is npos and no record is read.
  while (end != std::string_view::npos && fingerprints.size() < kMaxSignatureRecords) {
    size_t start = end + 1;
    end = text.find('\r', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty line comes from two carriage returns in a row, or from one that ends the text.
    if (line.empty()) continue;
    line.remove_prefix(1);  // the line feed of the line break
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(colon + 1);
    // Only the field before a second colon is kept: "FF:Trojan:extra" is named "Trojan".
    name = name.substr(0, name.find(':'));
    fingerprints.emplace_back(line.substr(0, colon));
    names.emplace_back(name);
  }
  t.count_ = static_cast<uint32_t>(fingerprints.size());
  // Repeated fingerprints stay in both lists, and the index keeps only the first.
  t.index_.Build(fingerprints);
  return t;
}

SignatureTable SignatureTable::FromRecords(uint64_t identity, std::string date, std::vector<std::string> fingerprints,
                                           std::vector<std::string> names) {
  SignatureTable t;
  t.identity_ = identity;
  t.date_ = std::move(date);
  // The longer list is cut to the shorter one's length.
  const size_t n = std::min({fingerprints.size(), names.size(), static_cast<size_t>(kMaxSignatureRecords)});
  fingerprints.resize(n);
  names.resize(n);
  t.lists_.fingerprints = std::move(fingerprints);
  t.lists_.names = std::move(names);
  t.count_ = static_cast<uint32_t>(n);
  t.index_.Build(t.lists_.fingerprints);
  return t;
}

SignatureTable::Parts SignatureTable::ToParts(std::string* keep) const {
  const RecordLists& lists = Lists();
  keep->clear();
  // Every fingerprint is in the index, since the count stays within kMaxKeys, so KeyOffset never
  // gives -1 here. Repeated fingerprints share the first one's key offset.
  for (const std::string& fp : lists.fingerprints) PutWord(keep, static_cast<uint32_t>(index_.KeyOffset(fp)));
  const size_t names_at = keep->size();
  uint32_t start = 0;
  PutWord(keep, 0);
  // The names "Worm.One", "Trojan", "Second" give the starts 0, 8, 14, 20: a leading 0, then each
  // running end.
  for (const std::string& name : lists.names) PutWord(keep, start += static_cast<uint32_t>(name.size()));
  const size_t bytes_at = keep->size();
  for (const std::string& name : lists.names) *keep += name;
  Parts p;
  p.identity = identity_;
  p.date = date_;
  p.count = count_;
  p.arena = index_.arena();
  p.slot_bytes = index_.slot_bytes();
  p.key_offsets = index_.offsets();
  // These views stay valid only while *keep is unchanged and this table lives.
  const std::string_view k(*keep);
  p.record_keys = k.substr(0, names_at);
  p.name_starts = k.substr(names_at, bytes_at - names_at);
  p.name_bytes = k.substr(bytes_at);
  return p;
}

bool SignatureTable::FromParts(Parts parts, SignatureTable* table) {
  const uint32_t n = parts.count;
  // record_keys must hold one word per record, and name_starts one word more than the records.
  if (n > static_cast<uint32_t>(kMaxSignatureRecords) || parts.record_keys.size() != 4 * size_t{n} ||
      parts.name_starts.size() != 4 * (size_t{n} + 1)) {
    return false;
  }
  SignatureTable t;
  // Passing n bounds every stored position, so the names[i] in Lookup stays in range.
  if (!t.index_.View(parts.arena, parts.slot_bytes, parts.key_offsets, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // A record's key: inside the arena (an empty key is one only where the arena says so).
    const uint32_t offset = Word(parts.record_keys, i);
    if (offset > parts.arena.size() || parts.arena.size() - offset < 8) return false;
    if (t.index_.KeyAtChecked(offset).data() == nullptr) return false;
  }
  uint32_t previous = 0;
  for (uint32_t i = 0; i <= n; ++i) {
    const uint32_t start = Word(parts.name_starts, i);
    // Starts must begin at 0, never fall, and stay inside name_bytes, so the substr calls in Lists
    // need no checks.
    if ((i == 0 && start != 0) || start < previous || start > parts.name_bytes.size()) return false;
    previous = start;
  }
  t.identity_ = parts.identity;
  t.date_ = std::move(parts.date);
  t.count_ = n;
  t.parts_ = std::make_unique<PartLists>();
  // Moving the parts in keeps owner, and so the viewed bytes, alive as long as the table; *table
  // is replaced only after every check has passed.
  t.parts_->parts = std::move(parts);
  *table = std::move(t);
  return true;
}

const SignatureTable::RecordLists& SignatureTable::Lists() const {
  if (!parts_) return lists_;
  PartLists& p = *parts_;
  // call_once makes concurrent first calls build the lists only once, with the other callers
  // waiting.
  std::call_once(p.once, [this, &p] {
    const Parts& parts = p.parts;
    p.lists.fingerprints.reserve(parts.count);
    p.lists.names.reserve(parts.count);
    for (uint32_t i = 0; i < parts.count; ++i) {
      // FromParts checked every record offset, so each key read here is found.
      p.lists.fingerprints.emplace_back(index_.KeyAtChecked(Word(parts.record_keys, i)));
      const uint32_t from = Word(parts.name_starts, i), to = Word(parts.name_starts, i + 1);
      p.lists.names.emplace_back(parts.name_bytes.substr(from, to - from));
    }
  });
  return p.lists;
}

const std::string* SignatureTable::Lookup(std::string_view fingerprint) const {
  int32_t i = index_.Find(fingerprint);
  return i < 0 ? nullptr : &Lists().names[static_cast<size_t>(i)];
}

// The table is reset first, so every false return leaves an empty table.
bool LoadSignatureDatabase(FileAccess& fa, const std::string& path, SignatureTable* table,
                           He3Status* decode_status) {
  *table = SignatureTable();
  int32_t h = OpenFileForRead(fa, path);
  if (h == 0) return false;
  int32_t size = fa.VbFileLen(h);
  Bytes buf;
  // A file over kMaxTextFileBytes is not read, so the size check below returns false. An empty
  // file reads nothing and loads as a table with no records.
  if (size > 0 && size <= kMaxTextFileBytes) fa.VbReadFileB(h, 1, size, &buf);
  CloseFile(fa, h);
  if (size > 0 && buf.size() != static_cast<size_t>(size)) return false;
  // The decode status is reported but not acted on: the table is parsed from buf either way.
  He3Status s = DecodeByte(buf, buf.size());
  if (decode_status) *decode_status = s;
  *table = SignatureTable::FromText(std::string_view(reinterpret_cast<const char*>(buf.data()), buf.size()));
  return true;
}

}  // namespace zefo
