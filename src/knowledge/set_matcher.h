// Matches one object against a compiled set (an IndexView): whole-object hashes with size,
// PE section and import hashes, body signatures found through the anchor tables and then
// verified with their wildcards and offsets, logical signatures with their counts, PCRE and
// byte-compare sub-signatures, each in the buffers its target sees (object_facts.h); the
// allow lists clear what was found. Works on the index's bytes where
// they are (mapped); thread-safe (the only shared state is the cache of compiled regexes).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "knowledge/index_view.h"

namespace zefo::knowledge {

struct MatchRequest {
  std::string_view bytes;
  int depth = 0;          // 0: a file given to the scan
  bool all_match = false;  // every name, not only the first
  bool vba_source = false;  // a VBA module's source: matched (target 0) as unpack/vba_project.h normalises it
};

class SetMatcher {
 public:
  // view must outlive the matcher.
  explicit SetMatcher(const IndexView* view);
  ~SetMatcher();
  SetMatcher(const SetMatcher&) = delete;
  SetMatcher& operator=(const SetMatcher&) = delete;

  // The names the object carries, in the order found (the first only unless all_match).
  std::vector<std::string> Match(const MatchRequest& request) const;

 private:
  struct Scan;
  void* Regex(uint32_t pcre) const;  // pcre2_code*, or nullptr when it does not compile

  const IndexView* view_;
  std::vector<uint32_t> zero_true_;  // logical signatures true with nothing matched
  mutable std::mutex mu_;
  mutable std::unordered_map<uint32_t, void*> regexes_;
};

}  // namespace zefo::knowledge
