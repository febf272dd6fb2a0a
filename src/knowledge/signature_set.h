// A signature set ready to match: its sources compiled once into an index file in the cache
// and mapped read-only by every process that uses the set. The index is named by the list of
// sources and carries the identity of every source file (path, size, modification time,
// inode) and the rules revision: a changed source makes it be built again, a damaged or
// foreign one is rebuilt without a word, and two processes building at once each write a
// file of their own and rename it into place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "knowledge/index_view.h"
#include "knowledge/set_loader.h"
#include "knowledge/set_matcher.h"

namespace zefo::knowledge {

struct SetConfig {
  std::vector<std::string> sources;  // host paths of folders and files
  LoadOptions options;
  std::string cache_folder;  // where the index lives; empty: kept in memory only
};

class SignatureSet {
 public:
  ~SignatureSet();
  SignatureSet(const SignatureSet&) = delete;
  SignatureSet& operator=(const SignatureSet&) = delete;

  // Maps the set's index, building it first when it is missing, stale or damaged. Null with
  // *error when a source does not load. *built (optional): whether it was built now.
  static std::unique_ptr<SignatureSet> Open(const SetConfig& config, LoadError* error, bool* built = nullptr);

  const IndexView& view() const { return view_; }
  const SetMatcher& matcher() const { return *matcher_; }
  uint64_t identity() const { return view_.identity(); }
  // Whether it holds anything to match.
  bool empty() const { return view_.hash_count() == 0 && view_.pattern_count() == 0; }
  const std::string& index_path() const { return index_path_; }
  uint64_t index_size() const { return view_.size(); }
  SetReport report() const { return DecodeReport(view_.report()); }

 private:
  SignatureSet() = default;

  std::string index_path_;
  std::string held_;  // the image when it could not be written to the cache
  void* map_ = nullptr;
  size_t map_size_ = 0;
  IndexView view_;
  std::unique_ptr<SetMatcher> matcher_;
};

// The identity of the sources as they are now (0 is never returned).
uint64_t SetIdentity(const SetConfig& config);

// Loads the sources without keeping them: the check of a set before it is used.
bool CheckSources(const std::vector<std::string>& sources, const LoadOptions& options, SetReport* report,
                  LoadError* error);

// The default sources: the program's VirDb folder and freshclam's folder when it exists.
std::vector<std::string> DefaultSources(const std::string& virdb_folder);

// $XDG_CACHE_HOME/zefo, else ~/.cache/zefo.
std::string UserCacheFolder();

}  // namespace zefo::knowledge
