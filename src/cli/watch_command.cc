// watch: real-time protection without windows. Follows the file manager's open windows on the
// session bus and checks the files of every folder a window comes to show; prints each
// detection as scan prints it. Runs until SIGINT or SIGTERM, then exits 0.
#include <csignal>
#include <iostream>
#include <mutex>

#include "cli/command_table.h"
#include "app/serial_queue.h"
#include "cli/cli_context.h"
#include "cli/database_option.h"
#include "core/file_helpers.h"
#include "core/settings.h"
#include "detection/pipeline.h"
#include "platform/linux/file_manager_windows.h"
#include "protect/folder_watcher.h"
#include "signatures/signature_table.h"

namespace zefo {

int RunWatch(CliContext& ctx, const CommandArgs& args) {
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else {
      return CliContext::Fail(kExitUsage, "unknown option " + a + "\n" + UsageOf("watch"));
    }
  }
  // SIGINT and SIGTERM are taken by sigwait below, in no other thread.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  Settings settings;
  LoadSettings(ctx.fa(), ctx.app_folder() + "\\Setting.ini", &settings);
  SignatureTable table;
  if (!ctx.LoadDatabase(ctx.app_folder() + "\\VirDb\\db1.dbC", &table)) return kExitUsage;
  // The default signature set.
  const std::unique_ptr<knowledge::SignatureSet> signatures = ctx.OpenSignatureSet({}, false);
  if (!signatures) return kExitUsage;
  ctx.set_signatures(signatures.get());
  std::shared_ptr<const YaraRuleSet> yara;
  if (!LoadYaraRules(ctx, DatabasePaths(), &yara)) return kExitUsage;
  StderrMessageSink messages;
  DetectionPrinter sink(ctx, json);
  PipelineEnvironment env = ctx.Pipeline(table, &messages, settings, yara);
  env.realtime_list = &sink;
  VerdictPipeline pipeline(env);

  std::atomic<bool> active{false};
  FolderWatcherEnvironment we;
  we.shell_windows = [&ctx] { return OpenFileManagerWindows(&ctx.fs()); };
  we.fs = &ctx.fs();
  we.check_file = [&pipeline](const std::string& path) { pipeline.CheckFileRealTime(path); };
  we.protection_active = &active;
  {
    SerialQueue scans;  // one folder at a time, off the bus thread
    we.run_scan = [&scans](std::function<void()> scan) { scans.Post(std::move(scan)); };
    FolderWatcher live(we);
    // As in the program: folders already open are checked after their next navigation.
    live.CompactObject();
    active = true;
    int signal = 0;
    sigwait(&stop, &signal);
    live.Stop();
  }
  return kExitOk;
}

}  // namespace zefo
