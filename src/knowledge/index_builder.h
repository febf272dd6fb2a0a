// Gathers a signature set's records as the loader reads them and writes the index image
// (index_format.h) in one pass at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/body_pattern.h"
#include "knowledge/index_format.h"

namespace zefo::knowledge {

class IndexBuilder {
 public:
  IndexBuilder();

  // A name kept in the names section; the number returned names it in records (each call
  // gives a number of its own, equal names too).
  uint32_t AddName(std::string_view name, std::string_view suffix = {});
  // Bytes kept in the programs section.
  uint32_t AddBlob(std::string_view bytes);
  void AddHash(HashUse use, int kind, const uint8_t* digest, uint64_t size, uint32_t name);
  // A body pattern; record.program is filled here.
  void AddPattern(PatternRecord record, const CompiledPattern& pattern);
  // Returns the logical signature's index.
  uint32_t AddLogical(const LogicalRecord& record);
  uint32_t pcre_count() const { return uint32_t(pcres_.size()); }
  void AddPcre(const PcreRecord& record);
  uint32_t compare_count() const { return uint32_t(compares_.size()); }
  void AddByteCompare(const ByteCompareRecord& record) { compares_.push_back(record); }
  void SetReport(std::string report) { report_ = std::move(report); }

  uint64_t hash_count() const;
  uint64_t pattern_count() const { return patterns_.size(); }

  // The index image for a set of that identity.
  std::string Finish(uint64_t identity);

 private:
  struct Anchored {
    uint32_t key;
    uint32_t pattern;
  };
  std::string names_;  // the names' bytes, front-coded
  std::vector<uint32_t> name_blocks_;  // where each block of kNamesPerBlock names starts
  std::string last_name_;  // the name before, in its block
  uint32_t name_count_ = 0;
  std::string programs_;
  std::string hashes_[kHashUses][kDigestKinds];
  std::vector<PatternRecord> patterns_;
  std::vector<Anchored> anchors_[4];  // 4, 2, 4 nocase, 2 nocase
  std::vector<uint32_t> slow_;
  std::vector<LogicalRecord> logicals_;
  std::vector<PcreRecord> pcres_;
  std::vector<ByteCompareRecord> compares_;
  std::string report_;
};

// Bucket of a key in an anchor table with 2^bits buckets.
inline uint32_t AnchorBucket(uint32_t key, int width, uint32_t bits) {
  if (width == 2) return key;
  return (key * 2654435761u) >> (32 - bits);
}

}  // namespace zefo::knowledge
