// A set's YARA rules (.yar, .yara), compiled by libyara in the whole language, and what their
// matches are called: "YARA.<rule>.UNOFFICIAL" as clamscan prints them. A private rule, a
// rule without strings (as clamscan, which skips those with a warning) and a rule an ignore
// list (.ign, .ign2 of the same sources) names by its bare name are never reported; the others
// are reported in their order.
//
// A load compiles once: the compiled rules are kept in the cache folder, keyed by the identity
// of every source file (path, device, inode, size, modification time; the files they include
// too) and libyara's version, and a later load with the same sources takes them from there.
//
// A rule set is immutable once loaded; Scan may be called from any number of threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/yara/yara_library.h"

struct YR_RULES;
struct YR_SCAN_CONTEXT;  // libyara's YR_SCANNER

namespace zefo {

// What one source file gave.
struct YaraSourceCounts {
  std::string path;  // host path
  int rules = 0;     // rules compiled (private and global ones included)
  int skipped = 0;   // never reported: rules without strings
  int ignored = 0;   // named by an ignore list
  int errors = 0;    // compile errors
};

// What a load said. Errors and warnings read "FILE:LINE: message" (or "FILE: message").
struct YaraLoadReport {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<YaraSourceCounts> sources;
  bool from_cache = false;  // the compiled rules were taken from the cache
};

struct YaraLoadOptions {
  std::vector<std::string> paths;  // folders and files, host paths
  std::string cache_folder;        // where compiled rules are kept; empty: always compile
};

class YaraRuleSet {
 public:
  enum class ScanResult { kDone, kTimedOut, kFailed };

  ~YaraRuleSet();
  YaraRuleSet(const YaraRuleSet&) = delete;
  YaraRuleSet& operator=(const YaraRuleSet&) = delete;

  // Runs the rules over bytes and calls found with the name of each reported rule that
  // matches, in rule order, until it returns false. timeout_seconds 0: no time limit.
  ScanResult Scan(std::string_view bytes, int timeout_seconds,
                  const std::function<bool(const std::string& name)>& found) const;

  // Changes whenever a source, an ignore list or libyara changes.
  uint64_t identity() const { return identity_; }
  // Rules compiled, and those of them that can be reported.
  int rule_count() const { return static_cast<int>(names_.size()); }
  int reported_count() const { return reported_; }
  const std::vector<YaraSourceCounts>& sources() const { return sources_; }

 private:
  friend bool LoadYaraRuleSet(const YaraLoadOptions&, std::shared_ptr<const YaraRuleSet>*, YaraLoadReport*);
  YaraRuleSet() = default;

  YR_SCAN_CONTEXT* TakeScanner() const;
  void GiveBack(YR_SCAN_CONTEXT* scanner) const;

  std::shared_ptr<const YaraLibrary> library_;
  YR_RULES* rules_ = nullptr;
  std::vector<std::string> names_;  // by rule index; empty when the rule is never reported
  int reported_ = 0;
  uint64_t identity_ = 0;
  std::vector<YaraSourceCounts> sources_;
  mutable std::mutex scanners_mu_;
  mutable std::vector<YR_SCAN_CONTEXT*> scanners_;  // idle scanners, reused by later scans
};

// Loads the YARA rules of the set's folders and files. True with *out null when the set has
// no YARA file; true with the rule set when every file compiled; false when one did not
// (report->errors names each file and line; no rule set). Either way report->sources gives
// each file's counts (rules, skipped, ignored, errors), as a status page lists them.
bool LoadYaraRuleSet(const YaraLoadOptions& options, std::shared_ptr<const YaraRuleSet>* out,
                     YaraLoadReport* report);

}  // namespace zefo
