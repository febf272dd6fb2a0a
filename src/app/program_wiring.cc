// The program's wiring: the engine's pieces made and joined to the page models, each given
// what it reaches through (the file system, the messages, the lists it writes, the hooks of
// the windows).
#include "app/program.h"

#include <cstdio>

#include "core/exclusion_list.h"
#include "scan/stage_table.h"
#include "tools/disk_lock.h"

namespace zefo {
namespace {

// The set's YARA rules; none when they do not load (the first error is shown).
std::shared_ptr<const YaraRuleSet> LoadSetYaraRules(const knowledge::SetConfig& set, MessageSink* messages) {
  // Loads the rules from the same sources and cache folder as the signature set. On failure only
  // the first error is shown, and rules stays empty so the stage table gets no YARA rules.
  YaraLoadOptions options;
  options.paths = set.sources;
  options.cache_folder = set.cache_folder;
  std::shared_ptr<const YaraRuleSet> rules;
  YaraLoadReport report;
  if (!LoadYaraRuleSet(options, &rules, &report) && !report.errors.empty()) messages->Notify(report.errors[0]);
  return rules;
}

}  // namespace

// The initializers read env_ after it has been moved in. settings_ and StartSteps pick the stderr
// fallback themselves because env_.messages is replaced only in the body below.
Program::Program(ProgramEnvironment env)
    : env_(std::move(env)),
      tray_(env_.protection_ui ? env_.protection_ui : &null_protection_ui_, TrayHooks()),
      files_(env_.fs),
      settings_(SettingsEnvironment{&files_, env_.app_folder, env_.messages ? env_.messages : &stderr_messages_,
                                    env_.shell_integration ? env_.shell_integration : &null_shell_, &tray_,
                                    &tray_.protection_active(), &removable_timer_}),
      store_(&files_, env_.app_folder),
      removable_poll_(env_.fs),
      start_(StartSteps()) {
  if (!env_.messages) env_.messages = &stderr_messages_;
  // From here on every protection UI call goes through tray_, which forwards to the supplied UI or
  // to the null one.
  env_.protection_ui = &tray_;
  links_ = LoadWebLinks(files_, env_.app_folder);

  // One environment serves both pipelines: pipeline_ handles real-time checks, and scan_pipeline_
  // differs only in reporting skips.
  PipelineEnvironment pe;
  pe.files = &files_;
  pe.signatures = &table_;
  pe.main_list = &lists_.mal;
  pe.realtime_list = &lists_.rtp;
  pe.messages = env_.messages;
  pe.app_folder = env_.app_folder;
  pe.options = [this] { return settings_.options(); };
  pe.cache = env_.verdict_cache;
  knowledge::SetConfig set;
  set.sources = knowledge::DefaultSources(env_.fs->ToHostPath(env_.app_folder + "\\VirDb"));
  set.cache_folder = knowledge::UserCacheFolder();
  knowledge::LoadError error;
  signature_set_ = knowledge::SignatureSet::Open(set, &error);
  // A set that fails to open is only logged. The program keeps running without it and the About
  // page shows the failure line instead of a summary.
  if (!signature_set_) std::fprintf(stderr, "zefo: the signature set does not load: %s\n", error.Text().c_str());
  if (signature_set_) {
    const knowledge::SetSummary summary = knowledge::SummariseSet(signature_set_->report());
    about_.lSet.text = SignatureSetLine(summary);
    // The set counts as on only when it holds at least one signature; a set that opens empty shows
    // its line but stays off.
    about_.set_on = summary.signatures > 0;
  } else {
    about_.lSet.text = kSignatureSetFailedLine;
  }
  // The stage table may receive a null set or null rules when either failed to load.
  pe.stages = MakeStageTable({&table_, signature_set_.get(), LoadSetYaraRules(set, env_.messages)});
  pipeline_ = std::make_unique<VerdictPipeline>(pe);
  // What a scan of the page could not finish reaches its job with the file's other rows, and
  // is listed beside its detections.
  pe.report_skips = true;
  scan_pipeline_ = std::make_unique<VerdictPipeline>(pe);

  MemoryScanEnvironment me;
  me.processes = env_.processes;
  me.fs = env_.fs;
  memory_scan_ = std::make_unique<MemoryScan>(me);

  // The default lock status reads the drive's state from the file system.
  if (!env_.lock_status) {
    env_.lock_status = [this](const std::string& root) { return LockStatus(*env_.fs, root); };
  }
  attribute_tool_ = std::make_unique<AttributeTool>(env_.fs, env_.messages);
  // Without a registry an owned empty one is used, so registry_, the startup manager and the
  // tweaker never receive a null registry.
  if (!env_.registry) {
    empty_registry_ = std::make_unique<EmptyRegistry>();
    env_.registry = empty_registry_.get();
  }
  registry_ = std::make_unique<RegistryLayer>(env_.registry);
  startup_ = std::make_unique<StartupManager>(StartupEnvironment{registry_.get(), env_.fs, env_.processes, env_.messages,
                                                                 env_.shell, &lists_.startup, env_.app_folder, env_.yield});
  tweaker_ = std::make_unique<RegistryTweaker>(
      TweakerEnvironment{registry_.get(), env_.messages, env_.has_file_manager, env_.restart_file_manager});
  ProcessManagerEnvironment pm;
  pm.startup_paths = [this] { return startup_->ListStartupPaths(true); };
  pm.start_program = env_.start_program;
  pm.table = env_.process_table;
  pm.files = &files_;
  pm.shell = env_.shell;
  pm.messages = env_.messages;
  pm.list = &lists_.process;
  // Without a process source the program's own id is taken as 0.
  pm.own_id = env_.processes ? env_.processes->CurrentProcessId() : 0;
  pm.own_path = env_.own_image;
  process_manager_ = std::make_unique<ProcessManager>(pm);

  ScannerEnvironment se;
  se.fs = env_.fs;
  se.check_file = [this](const std::string& path, WalkMemo* walk, ResultSink* sink) {
    scan_pipeline_->Check(path, Entry::kFile, sink, walk);
  };
  se.check_process_file = [this](const std::string& path, ResultSink* sink) {
    scan_pipeline_->Check(path, Entry::kProcess, sink);
  };
  // A thread count of zero or below still gives one scanning thread.
  se.threads = std::max(1, env_.scan_threads);
  se.detections = &lists_.mal;
  se.skipped = &lists_.skipped;
  se.scan_ended = [this](const ScanSummary& s) {
    // The summary is posted rather than delivered directly, and it is dropped when no scan_ended
    // hook was given.
    if (env_.scan_ended) Post([this, s] { env_.scan_ended(s); });
  };
  se.processes = env_.process_scan ? env_.process_scan : memory_scan_.get();
  se.dlock = &lists_.dlock;
  se.lock_status = env_.lock_status;
  se.options = [this] { return settings_.options(); };
  se.protection_active = &tray_.protection_active();
  se.pick_folder = env_.pick_scan_folder;
  se.messages = env_.messages;
  se.sound = env_.sound;
  se.app_folder = env_.app_folder;
  se.end_program = [this] { Post([this] { End(); }); };
  // The AppFolder's Exclusions.txt, read as each scan starts.
  se.exclusions = [this]() -> std::function<bool(const std::string&)> {
    auto list = std::make_shared<Exclusions>();
    AddExclusionItems(*env_.fs, ReadExclusionItems(files_, env_.app_folder), list.get());
    if (list->empty()) return nullptr;
    FileSystem* fs = env_.fs;
    return [fs, list](const std::string& machine) { return list->Excludes(fs->ToHostPath(machine)); };
  };
  se.restore_left_menu = [this] { Post([this] { window_.RestoreLeftMenu(); }); };
  scanner_ = std::make_unique<ScannerPage>(se);

  QuarantinePageEnvironment qe;
  qe.store = &store_;
  qe.fs = env_.fs;
  qe.list = &lists_.quar;
  qe.messages = env_.messages;
  qe.pick_folder = env_.pick_restore_folder;
  qe.yield = env_.yield;
  quarantine_page_ = std::make_unique<QuarantinePage>(qe);

  // Only hooks the environment left empty get these defaults; the drive list is cleared before it
  // is rebuilt so rows are not doubled.
  ToolPageHooks hooks = env_.tool_hooks;
  if (!hooks.fill_processes) hooks.fill_processes = [this] { process_manager_->RefreshProcessList(); };
  if (!hooks.fill_startup_list) hooks.fill_startup_list = [this] { startup_->RefreshStartupList(); };
  if (!hooks.read_tweaks) hooks.read_tweaks = [this] { tweaker_->GetRegTweakSetting(); };
  if (!hooks.rebuild_drive_list) {
    hooks.rebuild_drive_list = [this] {
      lists_.dlock.Clear();
      BuildDriveList(*env_.fs, &lists_.dlock, env_.lock_status);
    };
  }
  window_ = MainWindowModel(hooks);

  fix_.fs = env_.fs;
  fix_.quarantine = &store_;
  fix_.processes = env_.processes;
  // Points into scanner_, which has to be built before this line.
  fix_.detected = &scanner_->detected_label();
  fix_.yield = env_.yield;
  protection_window_ = std::make_unique<ProtectionWindow>(&lists_.rtp, fix_);

  FolderWatcherEnvironment we;
  we.shell_windows = env_.shell_windows;
  we.fs = env_.fs;
  // Real-time checks go through pipeline_, which does not report skips, and the scans are posted
  // to the realtime_ queue instead of running here.
  we.check_file = [this](const std::string& path) { pipeline_->CheckFileRealTime(path); };
  we.protection_active = &tray_.protection_active();
  we.detection_rows = [this] { return lists_.rtp.RowCount(); };
  we.show_window = [this] {
    Post([this] {
      protection_window_->ShowOnTop();
      ChangedWindows();
    });
  };
  we.run_scan = [this](std::function<void()> scan) { realtime_.Post(std::move(scan)); };
  watcher_ = std::make_unique<FolderWatcher>(we);
}

// Runs during member initialization, before the constructor body. The lambdas only capture this
// and touch members when a step is called, and messages fall back to stderr here because
// env_.messages may still be null.
StartEnvironment Program::StartSteps() {
  StartEnvironment s;
  s.fs = env_.fs;
  s.app_folder = env_.app_folder;
  s.messages = env_.messages ? env_.messages : &stderr_messages_;
  s.paint_splash = env_.paint_splash;
  s.load_main_window = [this] { EnsureMainLoaded(); };
  s.load_database = [this] { LoadDatabase(); };
  s.load_settings = [this] { return settings_.Load(); };
  s.apply_settings = [this] { ApplySettings(); };
  s.show_main_window = [this] { ShowMainWindow(); };
  s.first_tool_picture = [this] { window_.SetToolIndexPic(0); };
  s.show_notice = [this] { env_.protection_ui->ShowNotice(""); };
  s.reset_scan_page = [this] {
    scanner_->ResetScanPage();
    scanner_->MarkIdle();
  };
  s.set_pending_target = [this](const std::string& target) { scanner_->SetPendingTarget(target); };
  s.scan_paths = [this](std::vector<std::string> paths) { ScanContextMenuPaths(std::move(paths)); };
  s.end = [this] { End(); };
  return s;
}

// Called while tray_ is being initialized. protection_window_ is created only at the end of the
// constructor body, so these hooks must not fire before construction ends.
ProtectionTrayEnvironment Program::TrayHooks() {
  ProtectionTrayEnvironment t;
  t.fs = env_.fs;
  // Real-time detections go to the rtp list, which scrolls once it has more than kScrollAfterRows
  // rows.
  t.list_detection = [this](const DetectionRecord& row) { lists_.rtp.AddDetectionRow(row, kScrollAfterRows); };
  t.show_main_window = [this] { ShowMainWindow(); };
  t.show_about = [this] {
    ShowMainWindow();
    OpenPage(Page::kAbout);
  };
  t.show_protection_window = [this] { protection_window_->ShowOnTop(); };
  t.switch_protection = [this](bool checked) { settings_.SwitchFromTray(checked); };
  t.run_on_startup = [this](bool checked) { settings_.SetRunAtStartupFromTray(checked); };
  t.exit = [this] { ExitApplication(); };
  t.windows_changed = [this] { ChangedWindows(); };
  return t;
}

}  // namespace zefo
