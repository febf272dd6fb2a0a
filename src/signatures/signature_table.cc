#include "signatures/signature_table.h"

#include <algorithm>

#include "core/sip_hash.h"

#include "core/file_helpers.h"

namespace zefo {

SignatureTable SignatureTable::FromText(std::string_view text) {
  SignatureTable t;
  t.identity_ = SipHash64(SipKey{}, text);
  size_t end = text.find('\r');
  std::string_view header = text.substr(0, end);
  if (header.size() >= 9) t.date_ = std::string(header.substr(8, header.size() - 9));
  // One record a line: the lists are sized once (every scan loads the table first).
  const size_t lines = std::min<size_t>(std::count(text.begin(), text.end(), '\r'), kMaxSignatureRecords);
  t.fingerprints_.reserve(lines);
  t.names_.reserve(lines);
  while (end != std::string_view::npos && t.fingerprints_.size() < kMaxSignatureRecords) {
    size_t start = end + 1;
    end = text.find('\r', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.empty()) continue;
    line.remove_prefix(1);  // the line feed of the line break
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(colon + 1);
    name = name.substr(0, name.find(':'));
    t.fingerprints_.emplace_back(line.substr(0, colon));
    t.names_.emplace_back(name);
  }
  t.index_.Build(t.fingerprints_);
  return t;
}

const std::string* SignatureTable::Lookup(std::string_view fingerprint) const {
  int32_t i = index_.Find(fingerprint);
  return i < 0 ? nullptr : &names_[static_cast<size_t>(i)];
}

bool LoadSignatureDatabase(FileAccess& fa, const std::string& path, SignatureTable* table,
                           He3Status* decode_status) {
  *table = SignatureTable();
  int32_t h = OpenFileForRead(fa, path);
  if (h == 0) return false;
  int32_t size = fa.VbFileLen(h);
  Bytes buf;
  if (size > 0 && size <= kMaxTextFileBytes) fa.VbReadFileB(h, 1, size, &buf);
  CloseFile(fa, h);
  if (size > 0 && buf.size() != static_cast<size_t>(size)) return false;
  He3Status s = DecodeByte(buf, buf.size());
  if (decode_status) *decode_status = s;
  *table = SignatureTable::FromText(std::string_view(reinterpret_cast<const char*>(buf.data()), buf.size()));
  return true;
}

}  // namespace zefo
