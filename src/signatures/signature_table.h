// The loaded signature database: definition date, record count, and the parallel lists of
// fingerprints and virus names in file order, with an index for lookups.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_access.h"
#include "core/he3.h"
#include "signatures/fingerprint_index.h"

namespace zefo {

// The record count is held in a signed 16-bit number: records past this are not loaded.
constexpr int kMaxSignatureRecords = 32767;

class SignatureTable {
 public:
  SignatureTable() = default;
  SignatureTable(const SignatureTable&) = delete;
  SignatureTable& operator=(const SignatureTable&) = delete;
  SignatureTable(SignatureTable&&) = default;
  SignatureTable& operator=(SignatureTable&&) = default;

  // Parses decoded database text: line 0 (the header) is 8 ignored characters, the date and
  // one ignored character; every further line (split at carriage returns) drops its first
  // character and is "FINGERPRINT:NAME[:ignored...]". Lines without a colon hold no record.
  static SignatureTable FromText(std::string_view text);

  const std::string& definition_date() const { return date_; }
  int16_t count() const { return static_cast<int16_t>(fingerprints_.size()); }
  std::string count_text() const { return std::to_string(count()); }
  // 0-based lists; record i of the file is element i - 1.
  const std::vector<std::string>& fingerprints() const { return fingerprints_; }
  const std::vector<std::string>& names() const { return names_; }

  // A digest of the text the table was made from: two tables with the same identity give
  // the same names.
  uint64_t identity() const { return identity_; }

  // Name of the first record whose fingerprint equals fingerprint exactly; nullptr if none.
  const std::string* Lookup(std::string_view fingerprint) const;

 private:
  uint64_t identity_ = 0;
  std::string date_;
  std::vector<std::string> fingerprints_, names_;
  FingerprintIndex index_;
};

// Reads the database file through the file class, decodes its container and parses it.
// A container the decoder rejects is parsed as it was read (reported in decode_status).
// A file that cannot be opened or read gives an empty table and false.
bool LoadSignatureDatabase(FileAccess& fa, const std::string& path, SignatureTable* table,
                           He3Status* decode_status = nullptr);

}  // namespace zefo
