// The quarantine store: AppFolder\Quarantine holds one file per quarantined file — its old
// path as UTF-16LE, then its XOR-encoded bytes, each as the UTF-16 code unit of its
// Windows-1252 character — named NNNN<name><tag>.ZF-QUAR, NNNN being the path's length.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "platform/utf16.h"

namespace zefo {

constexpr char kQuarantineExtension[] = ".ZF-QUAR";

// Draws count distinct whole numbers from low to high, in drawing order; empty when count
// exceeds high - low + 2 (and nothing can be drawn past the range).
std::vector<int> DrawDistinct(int high, int low, int count, std::mt19937& rng);
// The tag of quarantine names: 8 (or 7) upper-case letters and digits from the draws.
std::string RandomTagFromDraws(const std::vector<int>& draws);
std::string RandomTag(int length, std::mt19937& rng);


// The bytes of a quarantine file for a file at path with the given content.
Bytes QuarantineBytes(const std::string& path, const Bytes& content);
// The same, encoding the content in place (no extra copy of it).
Bytes QuarantineBytesOf(const std::string& path, Bytes content);
// Splits a quarantine file's bytes into its old path (path_units code units) and content.
bool ParseQuarantineBytes(const Bytes& bytes, size_t path_units, std::string* path, Bytes* content);

// Reads the whole source file, XOR-encodes it with the file formats' key (decoding is the
// same operation) and writes the result as the whole destination file, replacing it.
// Nothing happens (false) when the source cannot be read.
bool EncodeFileCopy(FileAccess& fa, const std::string& source, const std::string& destination);
inline bool DecodeFileCopy(FileAccess& fa, const std::string& source, const std::string& destination) {
  return EncodeFileCopy(fa, source, destination);
}

struct QuarantineRow {
  std::string file_name, old_path, quarantine_path;
};

class QuarantineStore {
 public:
  QuarantineStore(FileAccess* files, std::string app_folder);

  const std::string& folder() const { return folder_; }

  enum class Outcome {
    kMoved,         // the quarantine file is written and the file is gone from its place
    kOriginalKept,  // the quarantine file is written but the file could not be deleted
    kNotWritten,    // no quarantine file could be written; the file stays where it is
  };
  // Writes the quarantine file completely (new, exclusively named, flushed) and only then
  // deletes the file. *quarantine_path names the quarantine file when one was written.
  Outcome Quarantine(const std::string& path, std::string* quarantine_path = nullptr);
  // True when the file no longer exists at path afterwards.
  bool QuarantineFile(const std::string& path, std::string* quarantine_path = nullptr) {
    return Quarantine(path, quarantine_path) == Outcome::kMoved;
  }
  // Writes the quarantined bytes to destination (complete before anything is removed), then
  // deletes the quarantine file. False, and the quarantine file untouched, on failure.
  bool RestoreQuarantined(const std::string& quarantine_path, const std::string& destination);
  // One row per file of the folder; the first file that is no quarantine file (its name
  // does not begin with the path length, it cannot be read) ends the list. A file too large
  // to read gives a row with an empty name and old path.
  std::vector<QuarantineRow> LoadQuarantineList();

  // Replaces the generator that makes the tags (for tests).
  std::mt19937& rng() { return rng_; }

 private:
  FileAccess* files_;
  std::string folder_;
  std::mt19937 rng_;
};

}  // namespace zefo
