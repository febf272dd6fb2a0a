// What every zefo-cli command works with: the machine, the file class, the AppFolder, how
// paths are printed, and the one way errors are reported.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "detection/detection_record.h"
#include "detection/pipeline.h"
#include "knowledge/signature_set.h"
#include "knowledge/yara/yara_rule_set.h"
#include "signatures/signature_table.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace zefo {

// Exit codes of zefo-cli.
constexpr int kExitOk = 0;
constexpr int kExitFound = 1;   // found something, or the operation failed as described
constexpr int kExitUsage = 2;   // bad usage or missing input

class CliContext {
 public:
  CliContext(FileSystem* fs, std::string app_folder, bool machine_paths)
      : fs_(fs), fa_(fs), app_folder_(std::move(app_folder)), machine_paths_(machine_paths) {}

  FileSystem& fs() { return *fs_; }
  // The machine's registry (set by main before a command runs).
  Registry* registry() { return registry_; }
  void set_registry(Registry* registry) { registry_ = registry; }
  // The machine's prefix folder (host path), as --machine names it.
  const std::string& machine_folder() const { return machine_folder_; }
  void set_machine_folder(std::string folder) { machine_folder_ = std::move(folder); }
  FileAccess& fa() { return fa_; }
  // Machine path of the AppFolder.
  const std::string& app_folder() const { return app_folder_; }

  // Machine path of a command-line argument: machine paths stay, host paths are mapped.
  // Empty when the argument names no place on the machine.
  std::string MachinePath(const std::string& arg);
  // How a machine path is printed: host path, or the machine path with --machine-paths.
  // An archive member's path keeps its "|> " and member name after the archive's path.
  std::string Shown(const std::string& machine_path);
  // The host form whatever --machine-paths says.
  std::string HostPath(const std::string& machine_path);

  // A detection as scan and watch print it: "PATH: NAME FOUND", or with json one object
  // {"name","path","machine_path","size"}; with its line feed.
  std::string DetectionLine(const DetectionRecord& row, bool json);

  // Loads the signature database; on failure prints "Database Virus Not Found !" with the
  // file and returns false.
  bool LoadDatabase(const std::string& db, SignatureTable* table);
  // The pipeline's environment for a command: the file class, the table, messages on
  // stderr, the AppFolder and fixed options; the lists are the caller's.
  PipelineEnvironment Pipeline(const SignatureTable& table, MessageSink* messages, const Settings& options,
                               std::shared_ptr<const YaraRuleSet> yara = nullptr);

  // The ClamAV signature set the pipeline's signature stage uses (none: no such stage).
  void set_signatures(const knowledge::SignatureSet* set) { signatures_ = set; }
  // Opens the signature set of --database= paths (host or machine), or the default set
  // when none is given; on failure prints "FILE:LINE: message" and returns null.
  std::unique_ptr<knowledge::SignatureSet> OpenSignatureSet(const std::vector<std::string>& databases, bool pua);
  // The default set's sources: the AppFolder's VirDb and freshclam's folder.
  std::vector<std::string> DefaultSignatureSources();

  // Prints "zefo-cli: message" on stderr and returns the exit code.
  static int Fail(int code, const std::string& message);

  // Checks that arg names an existing regular file; on failure prints why and returns false.
  bool RequireFile(const std::string& arg, std::string* machine_path);

 private:
  FileSystem* fs_;
  FileAccess fa_;
  std::string app_folder_;
  bool machine_paths_;
  Registry* registry_ = nullptr;
  std::string machine_folder_;
  const knowledge::SignatureSet* signatures_ = nullptr;
};

// Prints each detection row as it comes (DetectionLine), counting them. Thread-safe.
class DetectionPrinter : public ResultSink {
 public:
  DetectionPrinter(CliContext& ctx, bool json) : ctx_(ctx), json_(json) {}
  void AddDetectionRow(const DetectionRecord& row, int scroll_after) override;
  uint64_t count() const;

 private:
  CliContext& ctx_;
  const bool json_;
  mutable std::mutex mu_;
  uint64_t count_ = 0;
};

// One subcommand: its arguments after the command word; returns the exit code.
using CommandArgs = std::vector<std::string>;

// A decimal argument of at most ten digits and at most max; false for anything else.
bool ParseDecimal(const std::string& s, int64_t max, int64_t* v);
int RunFingerprint(CliContext& ctx, const CommandArgs& args);
int RunHe3(CliContext& ctx, const CommandArgs& args);
int RunXor(CliContext& ctx, const CommandArgs& args);
int RunDb(CliContext& ctx, const CommandArgs& args);
int RunSettings(CliContext& ctx, const CommandArgs& args);
int RunScan(CliContext& ctx, const CommandArgs& args);
int RunArchive(CliContext& ctx, const CommandArgs& args);
int RunInflate(CliContext& ctx, const CommandArgs& args);
int RunPe(CliContext& ctx, const CommandArgs& args);
int RunLnk(CliContext& ctx, const CommandArgs& args);
int RunQuarantine(CliContext& ctx, const CommandArgs& args);
int RunWatch(CliContext& ctx, const CommandArgs& args);
int RunDrives(CliContext& ctx, const CommandArgs& args);
int RunLock(CliContext& ctx, const CommandArgs& args);
int RunAttrib(CliContext& ctx, const CommandArgs& args);
int RunPs(CliContext& ctx, const CommandArgs& args);
int RunReg(CliContext& ctx, const CommandArgs& args);
int RunStartup(CliContext& ctx, const CommandArgs& args);
int RunTweak(CliContext& ctx, const CommandArgs& args);
int RunShell(CliContext& ctx, const CommandArgs& args);
int RunOnAccess(CliContext& ctx, const CommandArgs& args);
int RunExclude(CliContext& ctx, const CommandArgs& args);
int RunHistory(CliContext& ctx, const CommandArgs& args);
int RunSchedule(CliContext& ctx, const CommandArgs& args);

}  // namespace zefo
