// The loaded signature database: definition date, record count, and the parallel lists of
// fingerprints and virus names in file order, with an index for lookups.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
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
  // The table FromText made from a text of that identity, from its parts (parallel lists; at
  // most kMaxSignatureRecords records are kept).
  static SignatureTable FromRecords(uint64_t identity, std::string date, std::vector<std::string> fingerprints,
                                    std::vector<std::string> names);

  // A table's parts as bytes kept outside it (its compiled copy), which owner keeps alive:
  // the fingerprint index's tables (FingerprintIndex::View), each record's fingerprint as the
  // arena offset of the equal key, and the names as count + 1 rising 32-bit starts into
  // name_bytes (numbers in the machine's order).
  struct Parts {
    uint64_t identity = 0;
    std::string date;
    uint32_t count = 0;
    std::string_view arena, slot_bytes, key_offsets, record_keys, name_starts, name_bytes;
    std::shared_ptr<const void> owner;
  };
  // The table of those parts, checked first (every offset and start inside its bytes); false
  // when they do not hold.
  static bool FromParts(Parts parts, SignatureTable* table);
  // The parts of this table for its compiled copy (owner left empty; the views point into
  // the table and into *keep).
  Parts ToParts(std::string* keep) const;

  const std::string& definition_date() const { return date_; }
  int16_t count() const { return static_cast<int16_t>(count_); }
  std::string count_text() const { return std::to_string(count()); }
  // 0-based lists; record i of the file is element i - 1. (A table of parts makes them on
  // first use.)
  const std::vector<std::string>& fingerprints() const { return Lists().fingerprints; }
  const std::vector<std::string>& names() const { return Lists().names; }

  // A digest of the text the table was made from: two tables with the same identity give
  // the same names.
  uint64_t identity() const { return identity_; }

  // Name of the first record whose fingerprint equals fingerprint exactly; nullptr if none.
  const std::string* Lookup(std::string_view fingerprint) const;

 private:
  struct RecordLists {
    std::vector<std::string> fingerprints, names;
  };
  // A table of parts: its lists are made once, on first use, by whichever thread asks first.
  struct PartLists {
    Parts parts;
    std::once_flag once;
    RecordLists lists;
  };
  const RecordLists& Lists() const;

  uint64_t identity_ = 0;
  std::string date_;
  uint32_t count_ = 0;
  RecordLists lists_;  // a table of text or records
  std::unique_ptr<PartLists> parts_;  // a table of parts
  FingerprintIndex index_;
};

// Reads the database file through the file class, decodes its container and parses it.
// A container the decoder rejects is parsed as it was read (reported in decode_status).
// A file that cannot be opened or read gives an empty table and false.
bool LoadSignatureDatabase(FileAccess& fa, const std::string& path, SignatureTable* table,
                           He3Status* decode_status = nullptr);

}  // namespace zefo
