#include "app/program.h"

#include <set>

#include "core/exclusion_list.h"
#include "core/file_helpers.h"
#include "knowledge/yara/database_sources.h"
#include "scan/scan_targets.h"
#include "scan/stage_table.h"
#include "tools/disk_lock.h"

namespace zefo {
namespace {

constexpr char kDatabase[] = "\\VirDb\\db1.dbC";
constexpr char kSettingsFile[] = "\\Setting.ini";
constexpr char kErrorTitle[] = "ZEFO Error !";

// The default set's YARA rules; none when they do not load (the first error is shown).
std::shared_ptr<const YaraRuleSet> DefaultYaraRules(FileSystem& fs, const std::string& app_folder,
                                                    MessageSink* messages) {
  YaraLoadOptions options;
  options.paths = DefaultDatabasePaths(fs, app_folder);
  options.cache_folder = UserCacheFolder();
  std::shared_ptr<const YaraRuleSet> rules;
  YaraLoadReport report;
  if (!LoadYaraRuleSet(options, &rules, &report) && !report.errors.empty()) messages->Notify(report.errors[0]);
  return rules;
}

}  // namespace

Program::Program(ProgramEnvironment env)
    : env_(std::move(env)),
      marked_ui_(env_.protection_ui ? env_.protection_ui : &null_protection_ui_),
      files_(env_.fs),
      settings_(SettingsEnvironment{&files_, env_.app_folder, env_.messages ? env_.messages : &stderr_messages_,
                                    env_.shell_integration ? env_.shell_integration : &null_shell_, &marked_ui_,
                                    &protection_active_, &removable_timer_}),
      store_(&files_, env_.app_folder),
      removable_poll_(env_.fs) {
  if (!env_.messages) env_.messages = &stderr_messages_;
  env_.protection_ui = &marked_ui_;
  links_ = LoadWebLinks(files_, env_.app_folder);

  PipelineEnvironment pe;
  pe.files = &files_;
  pe.signatures = &table_;
  pe.main_list = &lists_.mal;
  pe.realtime_list = &lists_.rtp;
  pe.messages = env_.messages;
  pe.app_folder = env_.app_folder;
  pe.options = [this] { return settings_.options(); };
  pe.cache = env_.verdict_cache;
  // What a scan of the page could not finish is listed beside its detections.
  pe.report_skips = true;
  pe.skip_list = &scan_skips_;
  pe.stages = MakeStageTable({&table_, DefaultYaraRules(*env_.fs, env_.app_folder, env_.messages)});
  pipeline_ = std::make_unique<VerdictPipeline>(pe);

  MemoryScanEnvironment me;
  me.processes = env_.processes;
  me.fs = env_.fs;
  me.check_process_file = [this](const std::string& path) { pipeline_->CheckProcessFile(path); };
  memory_scan_ = std::make_unique<MemoryScan>(me);

  if (!env_.lock_status) {
    env_.lock_status = [this](const std::string& root) { return LockStatus(*env_.fs, root); };
  }
  attribute_tool_ = std::make_unique<AttributeTool>(env_.fs, env_.messages);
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
  pm.own_id = env_.processes ? env_.processes->CurrentProcessId() : 0;
  pm.own_path = env_.own_image;
  process_manager_ = std::make_unique<ProcessManager>(pm);

  ScannerEnvironment se;
  se.fs = env_.fs;
  se.check_file = [this](const std::string& path, WalkMemo* walk, ResultSink* sink) {
    pipeline_->Check(path, Entry::kFile, sink, walk);
  };
  se.threads = std::max(1, env_.scan_threads);
  se.detections = &lists_.mal;
  se.skipped = &lists_.skipped;
  se.scan_ended = [this](const ScanSummary& s) {
    if (env_.scan_ended) Post([this, s] { env_.scan_ended(s); });
  };
  se.processes = env_.process_scan ? env_.process_scan : memory_scan_.get();
  se.dlock = &lists_.dlock;
  se.lock_status = env_.lock_status;
  se.options = [this] { return settings_.options(); };
  se.protection_active = &protection_active_;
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
  fix_.detected = &scanner_->detected_label();
  fix_.yield = env_.yield;
  protection_window_ = std::make_unique<ProtectionWindow>(&lists_.rtp, fix_);

  FolderWatcherEnvironment we;
  we.shell_windows = env_.shell_windows;
  we.fs = env_.fs;
  we.check_file = [this](const std::string& path) { pipeline_->CheckFileRealTime(path); };
  we.protection_active = &protection_active_;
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

Program::~Program() {
  // No event, then no queued scan, may outlive what it uses.
  watcher_->Stop();
  realtime_.Drain();
}

void Program::ChangedWindows() {
  if (env_.on_windows_changed) env_.on_windows_changed();
}

MessageAnswer Program::Message(const std::string& text, const std::string& title, MessageIcon icon,
                               MessageButtons buttons) {
  return env_.messages->Show(text, title, icon, buttons);
}

void Program::End() {
  if (ended_.exchange(true)) return;
  splash_ = SplashView();
  window_.SetShown(false);
  if (env_.on_end) env_.on_end();
}

void Program::Post(std::function<void()> work) {
  if (env_.post) {
    env_.post(std::move(work));
  } else {
    work();
  }
}

void Program::RunScan(std::function<void()> scan) {
  if (env_.run_scan) {
    env_.run_scan(std::move(scan));
  } else {
    scan();
  }
}

bool Program::OrdinaryFile(const std::string& path) {
  const uint32_t a = env_.fs->GetAttributes(path);
  return a != attr::kInvalid && !(a & (attr::kDirectory | attr::kHidden | attr::kSystem));
}

void Program::Main(const std::string& arguments) {
  request_ = ParseCommandLine(arguments);
  mode_ = request_.mode;
  switch (mode_) {
    case StartMode::kContextMenu:
      scanner_->SetPendingTarget(request_.pending_target);
      if (!Loading()) return;
      ScanContextMenuPaths(request_.context_menu_paths);
      return;
    case StartMode::kWindow:
      scanner_->ResetScanPage();
      scanner_->MarkIdle();
      if (!ShowSplash()) return;
      splash_.topmost = true;
      Loading();
      return;
    case StartMode::kBackground:
      if (!ShowSplash()) return;
      splash_.topmost = true;
      splash_.tm = true;
      splash_.topmost = false;
      return;
  }
}

bool Program::ShowSplash() {
  splash_ = SplashView();
  splash_.loaded = true;
  splash_.label8.text.clear();
  const auto fatal = [this](const char* text) {
    splash_.tm = false;
    splash_.topmost = false;
    Message(text, kErrorTitle, MessageIcon::kError);
    End();
    return false;
  };
  if (!OrdinaryFile(env_.app_folder + kDatabase)) return fatal("Sorry, Database Virus Not Found");
  if (!OrdinaryFile(env_.app_folder + kSettingsFile)) return fatal("Sorry, File Component Not Found");
  splash_.ticks = 0;
  splash_.label8.text.clear();
  const std::string quarantine = env_.app_folder + "\\Quarantine";
  if (!PathExists(*env_.fs, quarantine)) env_.fs->CreateFolder(quarantine);
  splash_.topmost = true;
  splash_.shown = true;
  return true;
}

void Program::EnsureMainLoaded() {
  if (main_loaded_) return;
  main_loaded_ = true;
  LayoutLists(lists_);
  // The protection window loads with the lists: one watcher per open window, the tray icon.
  watcher_->CompactObject();
  if (!context_menu_mode()) env_.protection_ui->AddTrayIcon("zefoRT-Protection, ZEFO Antivirus Plus v2.3");
  settings_.Load();
  ApplySettings();
  // The entry-point pattern and icon tables are constant tables of the checks.
  settings_.HideUpdateReminder();
  settings_.ShowDefinitionDate(table_.definition_date());
  settings_.ShowStatusItems();
}

bool Program::LoadDatabase() {
  EnsureMainLoaded();
  if (!LoadSignatureDatabase(files_, env_.app_folder + kDatabase, &table_)) {
    // The program goes on without it: the checks that need no database still run.
    settings_.ShowDefinitionDate(kUnreadableDatabaseLabel);
    if (!database_unreadable_said_) {
      database_unreadable_said_ = true;
      Message(kUnreadableDatabaseMessage, kErrorTitle, MessageIcon::kError);
    }
    return false;
  }
  for (const std::string& name : table_.names()) lists_.vir_lst.AddRow(ListRow{name, {}, 0}, 0);
  about_.lDB.text = table_.count_text();
  about_.lDate.text = table_.definition_date();
  settings_.ShowDefinitionDate(table_.definition_date());
  return true;
}

void Program::ShowSplashStep(int percent, const char* text) {
  if (!splash_.shown) return;
  splash_.pbSplash.SetValue(percent);
  splash_.pbSplash.text = std::to_string(percent) + "%";
  splash_.label8.text = text;
  if (env_.paint_splash) env_.paint_splash();
}

bool Program::Loading() {
  EnsureMainLoaded();
  // The window start's splash shows the steps as the background start's timer does (events
  // that arrive while it is painted find the main window loaded).
  ShowSplashStep(5, "Loading Configuration Database [5 %]");
  if (!FileExists(*env_.fs, env_.app_folder + kDatabase)) {
    Message("Database Virus Not Found !", kErrorTitle, MessageIcon::kError);
    End();
    return false;
  }
  LoadDatabase();  // a database that cannot be read is said, and the program goes on
  ShowSplashStep(100, "Starting User Infterfaces [100 %]");
  if (!settings_.Load()) {
    Message("\"Setting.ini\"wasn't found\r\nZEFO will use Default Setting", "ZEFO", MessageIcon::kWarning);
  }
  ApplySettings();
  ShowMainWindow();
  window_.SetToolIndexPic(0);
  splash_ = SplashView();
  return true;
}

void Program::TickSplash() {
  if (!splash_.tm) return;
  const int n = splash_.ticks;
  if (n == 4) {
    splash_.tm = false;
    return;
  }
  splash_.ticks = n + 1;
  switch (n) {
    case 0:
      splash_.pbSplash.SetValue(5);
      splash_.pbSplash.text = "5%";
      splash_.label8.text = "Loading Configuration Database [5 %]";
      LoadDatabase();
      break;
    case 1:
      splash_.pbSplash.text = "100%";
      splash_.pbSplash.SetValue(100);
      splash_.label8.text = "Starting User Infterfaces [100 %]";
      break;
    case 2:
      splash_.shown = false;
      window_.SetToolIndexPic(0);
      break;
    case 3:
      splash_ = SplashView();  // not topmost, unloaded: its timer goes with it
      env_.protection_ui->ShowNotice("");
      break;
  }
}

void Program::ShowMainWindow() {
  EnsureMainLoaded();
  window_.SetShown(true);
  window_.Restore();
}

void Program::ActivateMainWindow() {
  const CivilDate today = env_.today ? env_.today() : CivilDate{};
  if (UpdateReminderDue(today)) {
    settings_.ShowUpdateReminder();
    env_.protection_ui->Balloon("ZEFO Antivirus Plus Update Remember",
                                "ZEFO Antivirus Plus v2.4 Ready to Download... , Hope Delete Then Check in ZEFO Website",
                                MessageIcon::kInformation);
  }
  settings_.ShowProtectedOnActivate();
}

void Program::OpenPage(Page page) {
  switch (page) {
    case Page::kScanner:
      window_.ShowPage(page);
      scanner_->OpenScannerPage();
      break;
    case Page::kQuarantine:
      window_.ShowPage(page);
      lists_.quar.Clear();
      quarantine_page_->LoadQuarantineList();
      break;
    case Page::kTools: window_.OpenTools(); break;
    case Page::kAbout: window_.OpenAbout(); break;
    default: window_.ShowPage(page); break;
  }
}

void Program::ClickScan(int index) {
  if (index < 0 || index > 3 || !scanner_->view().scan[index].enabled || scanner_->running()) return;
  // The report comes into view while the scan runs.
  if (scanner_->view().sub_page == ScanSubPage::kScanArea) scanner_->ClickForward();
  RunScan([this, index] { scanner_->ClickScan(index); });
}

void Program::ClickDetectionCommand(const std::string& control) {
  if (control == "mnExMalLV") {
    if (env_.shell) ExploreSelectedRows(lists_.mal, *env_.fs, *env_.shell);
    return;
  }
  const FixCommand* command = FixCommandNamed(control);
  if (!command) return;
  const std::vector<ListRow> before = lists_.mal.Rows();
  FixResultList(command->scope, lists_.mal, command->mode, fix_);
  if (!env_.detection_action) return;
  const std::vector<ListRow> after = lists_.mal.Rows();
  if (command->mode == FixMode::kIgnore) {
    // Ignored rows leave the list.
    std::set<std::string> kept;
    for (const ListRow& row : after) kept.insert(row.Column(2));
    for (const ListRow& row : before) {
      if (!kept.count(row.Column(2))) env_.detection_action(row.Column(2), "ignored");
    }
    return;
  }
  for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
    const std::string action = HistoryActionOfStatus(after[i].Column(4));
    if (after[i].Column(4) != before[i].Column(4) && !action.empty()) env_.detection_action(after[i].Column(2), action);
  }
}

void Program::ClickQuarantineCommand(const std::string& control) {
  const std::vector<ListRow> before = lists_.quar.Rows();
  if (control == "mnRSel") quarantine_page_->RestoreSelected();
  else if (control == "mnRSelTo") quarantine_page_->RestoreSelectedTo();
  else if (control == "mnDeleteQ") quarantine_page_->DeleteAll();
  else if (control == "mnDeleteSelQ") quarantine_page_->DeleteSelected();
  if ((control != "mnRSel" && control != "mnRSelTo") || !env_.detection_action) return;
  // A restored file leaves the list; one whose restore failed or was cancelled stays.
  std::set<std::string> kept;
  for (const ListRow& row : lists_.quar.Rows()) kept.insert(row.Column(3));
  for (const ListRow& row : before) {
    if (row.selected && !kept.count(row.Column(3))) env_.detection_action(row.Column(2), "restored");
  }
}

void Program::CheckFolderRealTime(const std::string& folder) {
  realtime_.Post([this, folder] {
    std::vector<std::string> files;
    ListFolderFiles(*env_.fs, folder, &files);
    for (const std::string& file : files) pipeline_->CheckFileRealTime(file);
  });
}

void Program::ScanContextMenuPaths(std::vector<std::string> paths) {
  scanner_->ResetScanPage();
  // The user asked for this scan: its report is in view while it runs, and the detections
  // when it found any.
  OpenPage(Page::kScanner);
  scanner_->ShowCurrentReport();
  RunScan([this, paths = std::move(paths)] {
    scanner_->ScanFromCM(paths);
    Post([this] { ShowDetectionsIfAny(); });
  });
}

bool Program::HandOver(const std::string& arguments) {
  if (ended_) return true;
  const StartRequest r = ParseCommandLine(arguments);
  if (r.mode == StartMode::kBackground) return true;  // it runs in the background already
  // Until the background start has loaded the database, nothing is scanned or shown.
  if (splash_.tm || scanner_->running()) return false;
  ShowMainWindow();
  if (r.mode == StartMode::kContextMenu) {
    // A piece that cannot be scanned is said, but the running program goes on: only the
    // pieces that are there are scanned (the last piece stays the ignored one).
    std::vector<std::string> paths;
    bool said = false;
    for (size_t k = 0; k + 1 < r.context_menu_paths.size(); ++k) {
      const std::string& piece = r.context_menu_paths[k];
      if (FileExists(*env_.fs, piece) || FolderExists(*env_.fs, piece)) {
        paths.push_back(piece);
      } else if (!said) {
        said = true;
        Message(kInvalidScanPathMessage, "Error !", MessageIcon::kError);
      }
    }
    paths.emplace_back();
    scanner_->SetPendingTarget(r.pending_target);
    lists_.mal.Clear();
    lists_.skipped.Clear();
    ScanContextMenuPaths(std::move(paths));
  }
  ChangedWindows();
  return true;
}

void Program::ShowDetectionsIfAny() {
  if (lists_.mal.RowCount() == 0 || window_.view().page != Page::kScanner) return;
  if (scanner_->view().sub_page == ScanSubPage::kCurrentReport) scanner_->ClickForward();
  ChangedWindows();
}

void Program::ClickWebLink(WebLink link) {
  std::string url;
  switch (link) {
    case WebLink::kSite: url = links_.site; break;
    case WebLink::kSocial: url = links_.social; break;
    case WebLink::kDownload:
      env_.messages->Show(" A Long Version Hope Delete And Download New Version ", "", MessageIcon::kNone,
                          MessageButtons::kOk);
      url = links_.download;
      break;
  }
  if (env_.open_url && IsWebAddress(url)) env_.open_url(url);
}

void Program::Minimise() {
  window_.Minimise();
  env_.protection_ui->RemoveTrayIcon();
  env_.protection_ui->AddTrayIcon("zefoRT-Protection, ZEFO Antivirus Plus 2015 v2.3");
}

void Program::ClickLockCommand(const std::string& control) {
  if (control != "cLock" && control != "cULock") return;
  for (const ListRow& row : lists_.dlock.Rows()) {
    if (!row.checked) continue;
    if (control == "cLock") {
      LockDrive(*env_.fs, row.text);
    } else {
      UnlockDrive(*env_.fs, row.text);
    }
  }
  Message("Finish !", kApplicationTitle, MessageIcon::kInformation);
  lists_.dlock.Clear();
  BuildDriveList(*env_.fs, &lists_.dlock, env_.lock_status);
}

void Program::ClickProtectionCommand(const std::string& control) {
  if (control == "cmdDelAll") protection_window_->ClickDeleteAll();
  else if (control == "cmdQuarAll") protection_window_->ClickQuarantineAll();
  else if (control == "cClose") protection_window_->ClickClose();
  else protection_window_->MenuCommand(control);
}

void Program::OnAccessDetected(const std::string& host_path, const std::string& name, bool denied) {
  DetectionRecord row;
  row.name = name;
  row.path = env_.fs->ToMachinePath(host_path);
  if (row.path.empty()) row.path = host_path;
  std::unique_ptr<File> file;
  row.size = "0";
  if (env_.fs->OpenFile(row.path, Access::kRead, Disposition::kOpenExisting, &file).ok() && file->Size() >= 0) {
    row.size = std::to_string(file->Size());
  }
  lists_.rtp.AddDetectionRow(row, kScrollAfterRows);
  protection_window_->ShowOnTop();
  env_.protection_ui->Balloon(kProtectionCaption, name + (denied ? " blocked: " : " found: ") + host_path,
                              MessageIcon::kWarning);
  ChangedWindows();
}

void Program::ApplySettings() {
  settings_.ApplySettings();
  // The settings set the tray's marks; the service's protection, when it came first, stays shown.
  if (on_access_active_) env_.protection_ui->SetMenuChecked("mnEP", true);
}

void Program::SetOnAccessActive(bool on) {
  on_access_active_ = on;
  if (on) env_.protection_ui->SetMenuChecked("mnEP", true);
  else if (!protection_active_) env_.protection_ui->SetMenuChecked("mnEP", false);
}

void Program::DoubleClickTray() { ShowMainWindow(); }

void Program::ClickTrayMenu(const std::string& control) {
  if (control == "mnOP") {
    ShowMainWindow();
    ChangedWindows();
  } else if (control == "mnROS") {
    settings_.SetRunAtStartupFromTray(marked_ui_.marks().mnROS);
  } else if (control == "mnEP") {
    settings_.SwitchFromTray(marked_ui_.marks().mnEP);
  } else if (control == "mnAD") {
    ShowMainWindow();
    OpenPage(Page::kAbout);
    ChangedWindows();
  } else if (control == "mnEA") {
    ExitApplication();
  }
}

void Program::ExitApplication() {
  const bool scanning = scanner_->running();
  const char* question = scanning ? "Scanning is in progress !\r\nDo you want to exit now ?" : "Are you sure want to exit ?";
  if (Message(question, "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo) != MessageAnswer::kYes) return;
  env_.protection_ui->RemoveTrayIcon();
  RequestClose();  // the main window's own closing rules
  scanner_->PressStop();
  protection_window_->ClickClose();
  End();
}

void Program::TickRemovableDisks() {
  bool on = removable_timer_;
  RemovableTickEnvironment re;
  re.scan_running = [this] { return scanner_->running(); };
  re.context_menu_mode = context_menu_mode();
  re.balloon = [this](const std::string& title, const std::string& text) {
    env_.protection_ui->Balloon(title, text, MessageIcon::kInformation);
  };
  re.set_pending_target = [this](const std::string& root) { scanner_->SetPendingTarget(root); };
  re.show_main_window = [this] {
    ShowMainWindow();
    ChangedWindows();
  };
  RemovableDiskTick(removable_poll_, &on, re);
  if (!on) removable_timer_ = false;
}

CloseOutcome Program::CloseMainWindow(bool minimised) {
  const CloseOutcome outcome = RequestClose();
  if (outcome != CloseOutcome::kHide || env_.protection_ui->HasTray()) return outcome;
  if (minimised) {
    ExitApplication();
    return ended_ ? CloseOutcome::kExit : CloseOutcome::kMinimise;
  }
  if (!no_tray_said_) {
    no_tray_said_ = true;
    Message(kNoTrayMessage, kApplicationTitle, MessageIcon::kInformation);
  }
  return CloseOutcome::kMinimise;
}

CloseOutcome Program::RequestClose() {
  const CloseOutcome outcome = MainWindowModel::RequestClose(scanner_->running(), context_menu_mode(), *env_.messages,
                                                             [this] { scanner_->PressStop(); });
  if (outcome == CloseOutcome::kHide) {
    window_.Minimise();
    window_.SetShown(false);
  } else if (outcome == CloseOutcome::kExit) {
    scanner_->PressStop();
    End();
  }
  return outcome;
}

}  // namespace zefo
