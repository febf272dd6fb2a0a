/*
 * Loads a set's YARA rules and scans with them. LoadYaraRuleSet lists the rule files and ignore
 * lists and derives a cache key from the files' identities. It then either loads saved rules
 * through ReadYaraCache and LoadCompiled, or compiles them with Compile and saves them through
 * WriteYaraCache. One pass over the rules fills names_, the report names indexed like libyara's
 * rules table, and the per-file counts. Scan borrows a scanner from a mutex-guarded pool, and
 * OnScanMessage maps each matching rule back to names_ by its position in the table.
 */
#include "knowledge/yara/yara_rule_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <yara.h>

#include "knowledge/yara/database_sources.h"
#include "knowledge/yara/yara_cache.h"

namespace zefo {
namespace {

// The extensions passed to ListDatabaseFiles: rule sources, then ignore lists.
const std::vector<std::string> kRuleExtensions = {".yar", ".yara"};
const std::vector<std::string> kIgnoreExtensions = {".ign", ".ign2"};

// Sixteen zero-padded hex digits; text holds them and the terminating NUL.
std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// One line per file, feeding the cache key and the identity. It holds the path, then a NUL so that
// no path can run into the numbers, then device:inode:size:modified_ns; a change in any of them
// changes the checksum built from it.
std::string IdentityText(const DatabaseFile& f) {
  return f.path + '\0' + std::to_string(f.device) + ':' + std::to_string(f.inode) + ':' + std::to_string(f.size) +
         ':' + std::to_string(f.modified_ns) + '\n';
}

// What the compiler callbacks of one load write to.
struct CompileState {
  // Gets the messages of every compiler made for this load, the check compilers included.
  YaraLoadReport* report;
  // Error counts keyed by the file name libyara reports, later looked up by path for
  // YaraSourceCounts.
  std::map<std::string, int> errors_by_file;
  // Identities of the files OnInclude served; they go into the cache header so that a changed
  // include makes the cache stale.
  std::vector<DatabaseFile> includes;
};

// Formats "FILE:LINE: message", "FILE: message" when line is not positive, or "(rules): message"
// without a file; only error-level messages with a file are counted per file.
void OnCompilerMessage(int level, const char* file, int line, const YR_RULE*, const char* message, void* data) {
  auto* state = static_cast<CompileState*>(data);
  std::string where = file ? file : "(rules)";
  if (line > 0) where += ":" + std::to_string(line);
  const std::string text = where + ": " + message;
  if (level == YARA_ERROR_LEVEL_ERROR) {
    state->report->errors.push_back(text);
    if (file) ++state->errors_by_file[file];
  } else {
    state->report->warnings.push_back(text);
  }
}

// An included file, found beside the file that includes it; its identity is kept so that a
// change of it makes the compiled rules stale.
const char* OnInclude(const char* name, const char* including, const char*, void* data) {
  auto* state = static_cast<CompileState*>(data);
  std::string path = name;
  if (path.empty()) return nullptr;
  // A relative name is joined to the including file's folder: "../common.inc" from /d/db/a.yar
  // becomes /d/db/../common.inc. When including has no slash the name stays relative to the
  // working directory.
  if (path[0] != '/' && including) {
    const std::string from = including;
    const size_t slash = from.rfind('/');
    if (slash != std::string::npos) path = from.substr(0, slash + 1) + path;
  }
  DatabaseFile identity;
  // The identity is taken before the read; a file that cannot be identified or opened gives null.
  if (!IdentifyDatabaseFile(path, &identity)) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  // libyara gets a malloc'd, NUL-terminated copy, which OnIncludeFree releases.
  char* copy = static_cast<char*>(std::malloc(s.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, s.c_str(), s.size() + 1);
  // Recorded only once the text is handed over.
  state->includes.push_back(identity);
  return copy;
}

void OnIncludeFree(const char* text, void*) { std::free(const_cast<char*>(text)); }

// Both callbacks write to state, so state must outlive the compiler.
YR_COMPILER* NewCompiler(CompileState* state) {
  YR_COMPILER* compiler = nullptr;
  if (yr_compiler_create(&compiler) != ERROR_SUCCESS) return nullptr;
  yr_compiler_set_callback(compiler, OnCompilerMessage, state);
  yr_compiler_set_include_callback(compiler, OnInclude, OnIncludeFree, state);
  return compiler;
}

// Adds one file in a namespace of its own; the number of errors (-1: it cannot be read).
int AddFile(YR_COMPILER* compiler, const DatabaseFile& f, YaraLoadReport* report) {
  // O_CLOEXEC keeps the descriptor out of any process started while it is open.
  const int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    report->errors.push_back(f.path + ": cannot be read");
    return -1;
  }
  // The empty file is still compiled; it only adds no rules.
  if (f.size == 0) report->warnings.push_back(f.path + ": empty YARA file");
  // The path is both namespace and file name. Each file's rules therefore live apart, so two files
  // may each define plain, and LoadYaraRuleSet matches them back to the file by namespace name.
  const int errors = yr_compiler_add_fd(compiler, fd, f.path.c_str(), f.path.c_str());
  close(fd);
  return errors;
}

// Compiles every file into one rule set. After a file with errors the others are each
// checked on their own, so that every bad file is named; then there is no rule set.
YR_RULES* Compile(const std::vector<DatabaseFile>& files, CompileState* state) {
  YR_COMPILER* compiler = NewCompiler(state);
  if (!compiler) {
    state->report->errors.push_back("libyara cannot make a compiler");
    return nullptr;
  }
  bool failed = false;
  for (const DatabaseFile& f : files) {
    // The main compiler receives files only while none has failed; AddFile's -1 also counts as a
    // failure.
    if (!failed) {
      failed = AddFile(compiler, f, state->report) != 0;
      continue;
    }
    // After a failure, each later file goes to a fresh compiler that is thrown away after its
    // messages are taken; if no check compiler can be made, the checking stops.
    YR_COMPILER* check = NewCompiler(state);
    if (!check) break;
    AddFile(check, f, state->report);
    yr_compiler_destroy(check);
  }
  YR_RULES* rules = nullptr;
  // No rules are taken once any file failed, so a partial set is never returned.
  if (!failed && yr_compiler_get_rules(compiler, &rules) != ERROR_SUCCESS) {
    state->report->errors.push_back("libyara cannot make the compiled rules");
    rules = nullptr;
  }
  yr_compiler_destroy(compiler);
  return rules;
}

// Returns count so that libyara sees every element written.
size_t WriteToString(const void* ptr, size_t size, size_t count, void* data) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(ptr), size * count);
  return count;
}

struct ReadCursor {
  std::string_view bytes;
  size_t pos = 0;
};

// Copies whole elements only: with 10 bytes left and size 4 it copies 2 elements (8 bytes), and at
// the end it returns 0; pos therefore never passes the end.
size_t ReadFromView(void* ptr, size_t size, size_t count, void* data) {
  auto* cursor = static_cast<ReadCursor*>(data);
  if (size == 0) return 0;
  const size_t n = std::min(count, (cursor->bytes.size() - cursor->pos) / size);
  std::memcpy(ptr, cursor->bytes.data() + cursor->pos, n * size);
  cursor->pos += n * size;
  return n;
}

// Reads saved rules back from memory; null when libyara refuses the bytes.
YR_RULES* LoadCompiled(std::string_view payload) {
  ReadCursor cursor{payload};
  // A read-only stream: user data, read function, no write function.
  YR_STREAM stream{&cursor, ReadFromView, nullptr};
  YR_RULES* rules = nullptr;
  if (yr_rules_load_stream(&stream, &rules) != ERROR_SUCCESS) return nullptr;
  return rules;
}

bool SaveCompiled(YR_RULES* rules, std::string* out) {
  YR_STREAM stream{out, nullptr, WriteToString};
  return yr_rules_save_stream(rules, &stream) == ERROR_SUCCESS;
}

// The bare names the ignore lists drop: ".ign2" lines "Name" (a "Name:md5" line names a
// signature line, which a YARA rule is not), ".ign" lines "Name" or "db:line:Name".
std::set<std::string> IgnoredNames(const std::vector<DatabaseFile>& lists, std::string* text) {
  std::set<std::string> names;
  for (const DatabaseFile& f : lists) {
    std::ifstream in(f.path, std::ios::binary);
    // ".ign2" does not end in ".ign", so only .ign files accept the db:line:Name form.
    const bool legacy = HasExtension(f.path, {".ign"});
    std::string line;
    while (std::getline(in, line)) {
      // Strips a trailing CR, so lists with CRLF line ends work.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      // In an .ign file "main.ldb:12:Evil" gives Evil, and "Evil:abc" gives nothing in either
      // kind. "YARA.plain.UNOFFICIAL" is kept whole, so it never equals a bare rule name.
      const size_t colon = line.rfind(':');
      if (colon == std::string::npos) names.insert(line);
      else if (legacy && std::count(line.begin(), line.end(), ':') == 2) names.insert(line.substr(colon + 1));
    }
    *text += IdentityText(f);
  }
  return names;
}

}  // namespace

// Pooled scanners are destroyed before the rules they were made from; library_ is released only
// after this body, so libyara is finalized after both.
YaraRuleSet::~YaraRuleSet() {
  for (YR_SCANNER* s : scanners_) yr_scanner_destroy(s);
  if (rules_) yr_rules_destroy(rules_);
}

// Pops an idle scanner under the lock, or creates one outside it; null when libyara cannot create
// one.
YR_SCANNER* YaraRuleSet::TakeScanner() const {
  {
    std::lock_guard lock(scanners_mu_);
    if (!scanners_.empty()) {
      YR_SCANNER* s = scanners_.back();
      scanners_.pop_back();
      return s;
    }
  }
  YR_SCANNER* s = nullptr;
  return yr_scanner_create(rules_, &s) == ERROR_SUCCESS ? s : nullptr;
}

// Every scan gives its scanner back, failed scans too, so the pool grows to the largest number of
// scans that ever ran at once.
void YaraRuleSet::GiveBack(YR_SCANNER* scanner) const {
  std::lock_guard lock(scanners_mu_);
  scanners_.push_back(scanner);
}

namespace {

struct ScanState {
  // Start of the rules table; a rule's index is its distance from this pointer.
  const YR_RULE* first_rule;
  const std::vector<std::string>* names;
  const std::function<bool(const std::string&)>* found;
};

int OnScanMessage(YR_SCAN_CONTEXT*, int message, void* message_data, void* data) {
  if (message != CALLBACK_MSG_RULE_MATCHING) return CALLBACK_CONTINUE;
  const auto* state = static_cast<ScanState*>(data);
  const auto* rule = static_cast<const YR_RULE*>(message_data);
  // yr_rules_foreach in LoadYaraRuleSet walked the same table in the same order, so this index
  // matches names_.
  const size_t index = static_cast<size_t>(rule - state->first_rule);
  if (index >= state->names->size()) return CALLBACK_CONTINUE;
  const std::string& name = (*state->names)[index];
  // An empty name belongs to a private, ignored or stringless rule.
  if (name.empty()) return CALLBACK_CONTINUE;
  // When found returns false the scan is aborted, so no later rule is reported.
  return (*state->found)(name) ? CALLBACK_CONTINUE : CALLBACK_ABORT;
}

}  // namespace

YaraRuleSet::ScanResult YaraRuleSet::Scan(std::string_view bytes, int timeout_seconds,
                                          const std::function<bool(const std::string& name)>& found) const {
  // Nothing is reportable: no scanner is taken and found is never called.
  if (reported_ == 0) return ScanResult::kDone;
  YR_SCANNER* scanner = TakeScanner();
  if (!scanner) return ScanResult::kFailed;
  // state lives in this frame and the callback points at it, so the scanner's callback is only
  // good for this scan.
  ScanState state{rules_->rules_table, &names_, &found};
  yr_scanner_set_callback(scanner, OnScanMessage, &state);
  yr_scanner_set_flags(scanner, SCAN_FLAGS_REPORT_RULES_MATCHING);
  yr_scanner_set_timeout(scanner, timeout_seconds);
  const int rc = yr_scanner_scan_mem(scanner, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // The scanner goes back before the result is looked at, so every path returns it.
  GiveBack(scanner);
  if (rc == ERROR_SUCCESS) return ScanResult::kDone;
  return rc == ERROR_SCAN_TIMEOUT ? ScanResult::kTimedOut : ScanResult::kFailed;
}

bool LoadYaraRuleSet(const YaraLoadOptions& options, std::shared_ptr<const YaraRuleSet>* out,
                     YaraLoadReport* report) {
  // *out stays null on every false return and when there are no rule files.
  out->reset();
  std::vector<DatabaseFile> files, lists;
  std::string error;
  if (!ListDatabaseFiles(options.paths, kRuleExtensions, &files, &error) ||
      !ListDatabaseFiles(options.paths, kIgnoreExtensions, &lists, &error)) {
    report->errors.push_back(error);
    return false;
  }
  // A file named twice (its folder and itself) is read once.
  std::set<std::pair<uint64_t, uint64_t>> seen;
  // Keeps the first occurrence of each device/inode pair, so the order is that of first naming.
  std::erase_if(files, [&seen](const DatabaseFile& f) { return !seen.insert({f.device, f.inode}).second; });
  // No rule files: success without a set, and libyara is never initialized.
  if (files.empty()) return true;

  std::shared_ptr<YaraRuleSet> set(new YaraRuleSet());
  set->library_ = YaraLibrary::Acquire(&error);
  if (!set->library_) {
    report->errors.push_back(error);
    return false;
  }
  // The key text is the revision and libyara's version, then one IdentityText line per file in
  // order. Ignore lists and includes are not in it: includes are checked through the cache header,
  // and ignore lists only change identity_.
  std::string key_text = std::string("zefo-yara/") + std::to_string(kYaraCacheRevision) + "/libyara " + YaraVersion() + "\n";
  std::string paths_text;
  for (const DatabaseFile& f : files) key_text += IdentityText(f), paths_text += f.path + '\n';
  const uint64_t key = Checksum64(key_text);
  // The file name depends only on the paths, so a changed source reuses the same cache file and
  // the key tells the two apart; the name is yara- plus 16 hex digits plus .rules.
  const std::string cache_path =
      options.cache_folder.empty() ? std::string() : options.cache_folder + "/yara-" + Hex(Checksum64(paths_text)) + ".rules";

  CompileState state{report, {}, {}};
  std::string payload;
  // Saved rules that libyara cannot load fall through to a compile.
  if (!cache_path.empty() && ReadYaraCache(cache_path, key, &payload)) {
    set->rules_ = LoadCompiled(payload);
    report->from_cache = set->rules_ != nullptr;
  }
  if (!set->rules_) {
    // Drops the cache bytes, because SaveCompiled appends.
    payload.clear();
    set->rules_ = Compile(files, &state);
    // A failed save only skips the cache write, and WriteYaraCache's result is not checked, so a
    // cache folder that cannot be written still gives a rule set.
    if (set->rules_ && SaveCompiled(set->rules_, &payload) && !cache_path.empty()) {
      YaraCacheHeader header;
      header.key = key;
      header.includes = state.includes;
      WriteYaraCache(cache_path, header, payload);
    }
  }

  std::map<std::string, size_t> source_of;
  for (const DatabaseFile& f : files) {
    // Maps each path to its index in sources_ for the namespace lookup below; after a cache load
    // errors_by_file is empty and every error count is 0.
    source_of[f.path] = set->sources_.size();
    YaraSourceCounts counts;
    counts.path = f.path;
    counts.errors = state.errors_by_file[f.path];
    set->sources_.push_back(counts);
  }
  // On compile failure the report still lists every file with its error count.
  if (!set->rules_) {
    report->sources = set->sources_;
    return false;
  }

  std::string ignore_text;
  const std::set<std::string> ignored = IgnoredNames(lists, &ignore_text);
  const YR_RULE* rule;
  yr_rules_foreach(set->rules_, rule) {
    const std::string id = rule->identifier;
    // The namespace name is the path that AddFile gave.
    const auto it = source_of.find(rule->ns->name);
    YaraSourceCounts* counts = it == source_of.end() ? nullptr : &set->sources_[it->second];
    // Every compiled rule is counted, private ones too.
    if (counts) ++counts->rules;
    std::string name;
    if (ignored.count(id)) {
      if (counts) ++counts->ignored;
    } else if (!rule->strings) {
      // A rule whose condition only uses other rules or modules has no strings; it is counted as
      // skipped and a warning names it.
      if (counts) ++counts->skipped;
      report->warnings.push_back((counts ? counts->path + ": " : std::string()) + "rule " + id +
                                 " has no strings, skipped");
    } else if (!RULE_IS_PRIVATE(rule)) {
      // Ignored, stringless and private rules get no name; only the rest count toward reported_.
      name = "YARA." + id + ".UNOFFICIAL";
      ++set->reported_;
    }
    // One entry per rule, empty when it is not reported, keeping names_ aligned with the rules
    // table.
    set->names_.push_back(std::move(name));
  }
  // Built from the key, the saved bytes and the ignore lists, so an ignore list change alters it
  // even when the rules came from the cache.
  set->identity_ = Checksum64(ignore_text, Checksum64(payload, key));  // the rules as compiled
  report->sources = set->sources_;
  *out = std::move(set);
  return true;
}

}  // namespace zefo
