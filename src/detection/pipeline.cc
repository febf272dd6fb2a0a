#include "detection/pipeline.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "archive/archive_scan.h"
#include "core/file_helpers.h"
#include "core/path_text.h"
#include "detection/autorun_check.h"
#include "detection/bytes_text.h"
#include "detection/generic_checks.h"
#include "detection/icon_check.h"
#include "detection/member_check.h"
#include "detection/pe_reader.h"
#include "detection/script_checks.h"
#include "detection/shortcut_check.h"
#include "detection/stage_run.h"
#include "signatures/fingerprint.h"

namespace zefo {
namespace {

constexpr char kArchiveExtensionList[] = "TAR ZIP GZIP GZ JAR";

// The archive test: the list's three-character test, widened to .gz and .tgz names.
bool IsArchiveName(const std::string& path) {
  const std::string upper = UpperText(path);
  return ExtensionInList(path, kArchiveExtensionList) || EndsWith(upper, ".GZ") || EndsWith(upper, ".TGZ");
}

// Whether the file's own name holds "autorun" in any letter case.
bool NameHasAutorun(const std::string& path) {
  static constexpr char kWord[] = "autorun";
  constexpr size_t n = sizeof(kWord) - 1;
  const size_t slash = path.find_last_of("\\/");
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i + n <= path.size(); ++i) {
    size_t k = 0;
    while (k < n && (path[i + k] | 0x20) == kWord[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

}  // namespace

void VerdictPipeline::Check(const std::string& path, Entry entry, ResultSink* given_sink, WalkMemo* walk,
                            const FileIdentity* listed) {
  const Settings options = env_.options ? env_.options() : Settings();
  // A file found clean before and unchanged since is not opened. A cache that remembers
  // nothing finds nothing: the file's state is then taken as it is opened.
  FileIdentity before;
  bool known = false;
  const bool lookup = env_.cache && !env_.cache->Empty();
  if (env_.cache) {
    if (listed) before = *listed, known = true;
    else if (lookup) known = env_.files->fs()->Identify(path, &before);
  }
  const bool state_when_opened = env_.cache && !known && !lookup;
  std::string fact = known ? CacheFact(path, entry, options, walk, before) : std::string();
  if (lookup && !fact.empty() && env_.cache->KnownClean(fact)) return;
  // The one open of the file: the archive scan and every check read through it.
  const int32_t handle = OpenFileForRead(*env_.files, path);
  CountingSink sink(given_sink);
  bool incomplete = false;  // some check could not finish: the file is not known clean
  std::vector<std::string> said;  // each object's reason is said once (the archive scan and the unpacker)
  const auto skip = [&](const std::string& shown, const char* reason) {
    incomplete = true;
    std::string key = shown + '\n' + reason;
    if (std::find(said.begin(), said.end(), key) != said.end()) return;
    said.push_back(std::move(key));
    ResultSink* to = env_.skip_list ? env_.skip_list : given_sink ? &sink : nullptr;
    if (!env_.report_skips || !to) return;
    DetectionRecord row{reason, shown, "0"};
    row.status = kStatusSkipped;
    to->AddDetectionRow(row, kScrollAfterRows);
  };
  if (handle == 0) {
    // A file that is there and cannot be read; what is gone, or no file at all, is not one.
    std::unique_ptr<File> again;
    const Status s = env_.report_skips ? env_.files->fs()->OpenFile(path, Access::kRead, Disposition::kOpenExisting, &again)
                                       : Status::Ok();
    if (!s.ok() && s.code() != Status::Code::kNotFound && s.code() != Status::Code::kNotAFile &&
        s.code() != Status::Code::kIsAFolder) {
      skip(path, "Unreadable");
    }
    return;
  }
  // What is read must all be of one state of the file: the one looked up, else the one opened.
  // A file listed in one state and opened in another is judged as it was opened, and its
  // verdict is not remembered for the state listed.
  if (listed) {
    FileIdentity opened;
    known = env_.files->IdentityWhenOpened(handle, &opened);
    if (!known || !SameState(opened, before)) fact.clear();
    if (known) before = opened;
  }
  if (!known) {
    known = env_.files->IdentityWhenOpened(handle, &before);
    if (known && state_when_opened) fact = CacheFact(path, entry, options, walk, before);
  }
  const bool unpacker = std::any_of(env_.stages.begin(), env_.stages.end(),
                                    [](const StageRow& row) { return std::string_view(row.name) == "unpack"; });
  int members_named = 0;  // rows the archive scan's member check gave
  if (entry == Entry::kFile && options.On(Option::kScanArchives) && IsArchiveName(path)) {
    Cls_GetFileType archive(ArchiveEnvironment{
        env_.files, env_.messages,
        [&](const Bytes& data, int32_t n, const std::string& name, const std::string& report) {
          const int before = sink.rows();
          CheckArchiveMember(data, n, name, report, &sink, env_.yield);
          members_named += sink.rows() - before;
        },
        env_.max_member_bytes, HeldFile{handle, path}});
    bool encrypted = false;
    const auto skipped = [&](const std::string& member, const char* reason) {
      // An archive too large for these readers is the unpacker's to read.
      if (member.empty() && unpacker && std::string(reason) == "MaxFileSize") return;
      encrypted = encrypted || std::string(reason) == "Encrypted";
      skip(member.empty() ? path : path + "|> " + member, reason);
    };
    if (!ScanArchive(archive, path, skipped)) {  // a failure of the archive layer ends the file's checks
      CloseFile(*env_.files, handle);
      // An encrypted member that cannot be unpacked is said already.
      if (!encrypted) skip(path, "Damaged");
      return;
    }
  }
  StageRun run(
      this, entry, options, walk,
      [&](const std::string& shown, const std::string& name, const std::string& size) {
        sink.AddDetectionRow({name, shown, size}, kScrollAfterRows);
      },
      [&](const std::string& shown, SkipReason reason) { skip(shown, SkipReasonName(reason)); });
  // A member named already names the file: the stages after the checks are not needed.
  if (members_named > 0 && !env_.stage_options.all_match) run.RunChecksOnly();
  run.RunFile(path, handle, std::to_string(FileLength(*env_.files, handle)));
  FileIdentity after;
  const bool changed = known && (!env_.files->Identity(handle, &after) || !SameState(after, before));
  CloseFile(*env_.files, handle);
  if (run.found_any()) return;
  if (changed) {
    // What was read may be pieces of two versions of the file.
    skip(path, "Changed");
    return;
  }
  if (!fact.empty() && !incomplete && sink.rows() == 0) env_.cache->RememberClean(fact);
}

std::string VerdictPipeline::CacheFact(const std::string& path, Entry entry, const Settings& options,
                                       WalkMemo* walk, const FileIdentity& id) {
  if (!id.trusted_times) return std::string();
  // The autorun check asks the file's attributes and short name, which need not change the
  // file's change time everywhere.
  if (NameHasAutorun(path)) return std::string();
  // A state younger than the clock's step could still change without a new time.
  const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  constexpr int64_t kSettledNs = 2000000000;
  if (id.changed_ns > now_ns - kSettledNs || id.modified_ns > now_ns - kSettledNs) return std::string();
  const bool heuristics = options.On(Option::kUseHeuristics);
  const bool root_autorun =
      heuristics && entry != Entry::kProcess && path.size() >= 3 && RootHasAutorun(*env_.files->fs(), walk, path.substr(0, 3));
  std::string fact;
  fact.reserve(sizeof(kVerdictRulesRevision) + 64 + path.size());
  fact += kVerdictRulesRevision;
  const auto put = [&fact](uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
    fact.append(b, 8);
  };
  put(env_.signatures ? env_.signatures->identity() : 0);
  put(stages_identity_);
  put(static_cast<uint64_t>(env_.max_member_bytes));
  fact.push_back(static_cast<char>('0' + static_cast<int>(entry)));
  fact.push_back(heuristics ? 'H' : '-');
  fact.push_back(options.On(Option::kScanArchives) ? 'A' : '-');
  fact.push_back(options.On(Option::kFilterBySize) ? 'S' : '-');
  fact.push_back(root_autorun ? 'R' : '-');
  put(id.device), put(id.inode), put(static_cast<uint64_t>(id.size));
  put(static_cast<uint64_t>(id.modified_ns)), put(static_cast<uint64_t>(id.changed_ns));
  fact += path;
  return fact;
}

uint64_t VerdictPipeline::StagesIdentity() const {
  if (env_.stages.empty()) return 0;
  // FNV-1a over each row's name and identity and the options every stage reads.
  uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
  };
  for (const StageRow& row : env_.stages) {
    for (const char* c = row.name; *c; ++c) mix(static_cast<unsigned char>(*c));
    mix(row.stage ? row.stage->identity() : 1);
    mix((row.files ? 2 : 0) | (row.inner ? 1 : 0));
  }
  const StageOptions& o = env_.stage_options;
  mix(static_cast<uint64_t>(o.limits.max_recursion));
  mix(static_cast<uint64_t>(o.limits.max_files));
  mix(static_cast<uint64_t>(o.limits.max_file_size));
  mix(static_cast<uint64_t>(o.limits.max_scan_size));
  mix(static_cast<uint64_t>(o.limits.max_scan_time_ms));
  mix((o.all_match ? 2 : 0) | (o.alert_encrypted ? 1 : 0));
  return h;
}

std::string VerdictPipeline::Chain(const std::string& path, Entry entry, const Settings& options, int32_t h,
                                   WalkMemo* walk, std::string* size_text) {
  FileAccess& fa = *env_.files;
  const int32_t size = FileLength(fa, h);
  *size_text = std::to_string(size);
  if (options.On(Option::kFilterBySize) && size > kSizeFilterBytes) return std::string();

  const PeProbe pe = ProbePeHeader(fa, h);
  if (pe.nt_offset >= 64) {
    std::string name = CheckPeFile(fa, h, pe.nt_offset, kEntryPointSampleBytes);
    if (!name.empty()) return name;
  }
  if (options.On(Option::kUseHeuristics)) {
    if (entry != Entry::kProcess) {
      ScriptCheckInput script{&fa, path, h, size, pe.is_executable_image, env_.yield, walk};
      std::string script_name;
      if (CheckScript(script, &script_name)) return script_name;
      if (CheckIcon(fa, h, pe.is_executable_image, env_.yield)) return "Icon Suspect";
      std::string script_text;
      const HtmlVerdict html = CheckHtml(script, env_.app_folder, &script_text);
      if (html == HtmlVerdict::kFailed) return std::string();  // the page's checks end without a row
      if (html == HtmlVerdict::kHit) return "Infected HTML";
    } else if (CheckIcon(fa, h, pe.is_executable_image, env_.yield)) {
      return "Icon Suspect";
    }
    // A short name keeps "autorun" only when the long name has it (synthesized short names
    // keep six characters of the name), so other files need no short path.
    if (entry == Entry::kFile && Contains(LowerText(NamePart(path)), "autorun")) {
      std::string short_path = ShortPathOf(*fa.fs(), path);
      if (short_path.empty()) short_path = path;
      if (CheckAutorun(fa, short_path, h, size, pe.is_executable_image)) return "Malware Autorun";
    }
    if (entry != Entry::kRealTime) {
      std::string name = CheckMalwareGen(fa, path, h, size);
      if (!name.empty()) return name;
    }
    if (entry == Entry::kFile) {
      std::string name = CheckFileName(fa, path, h, *size_text);
      if (!name.empty()) return name;
      if (EndsWith(UpperText(path), ".LNK") && CheckShortcut(fa, h)) return "Malware Shorcut";
    }
  }
  if (!env_.signatures) return std::string();
  const std::string* name = env_.signatures->Lookup(LookupFingerprint(fa, h));
  return name ? *name : std::string();
}

}  // namespace zefo
