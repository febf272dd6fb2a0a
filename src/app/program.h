// The program as its user meets it: the start-up from the command line (StartSequence), the
// main window's load, the tray and real-time protection's switches (ProtectionTray), and the
// commands of its pages, wired to the engine's models. The windows draw what this holds and
// pass clicks on; tests drive it directly.
//
// Methods are called from the windows' thread. Scans go through run_scan, which the
// windows hand to a worker thread (and tests run at once): while one runs, the scanner page
// and the result lists may be read and clicked (they are thread-safe).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop_hooks.h"
#include "app/main_window_model.h"
#include "app/menu_commands.h"
#include "app/protection_tray.h"
#include "app/serial_queue.h"
#include "app/settings_page.h"
#include "app/start_sequence.h"
#include "app/web_links.h"
#include "core/command_line.h"
#include "core/file_access.h"
#include "core/registry_layer.h"
#include "detection/pipeline.h"
#include "platform/processes.h"
#include "platform/shell_windows.h"
#include "protect/folder_watcher.h"
#include "protect/protection_window.h"
#include "protect/removable_disks.h"
#include "protect/tray_model.h"
#include "platform/shell.h"
#include "remedy/fix_actions.h"
#include "remedy/quarantine_page.h"
#include "remedy/quarantine_store.h"
#include "scan/list_layouts.h"
#include "scan/memory_scan.h"
#include "scan/scanner_page.h"
#include "app/signature_set_line.h"
#include "knowledge/signature_set.h"
#include "signatures/signature_table.h"
#include "tools/attribute_tool.h"
#include "tools/process_manager.h"
#include "tools/registry_tweaker.h"
#include "tools/startup_manager.h"

namespace zefo {

constexpr char kProgramCaption[] = "ZEFO Antivirus Plus v2.3";
// A database file that is there but cannot be read: said once, and on the Home page.
constexpr char kUnreadableDatabaseMessage[] =
    "The virus database could not be read.\r\nZEFO goes on without it: files are checked by their patterns only.";
constexpr char kUnreadableDatabaseLabel[] = "Unreadable";
// Said once when the main window is closed on a desktop without a tray.
constexpr char kNoTrayMessage[] =
    "This desktop has no tray to keep ZEFO in, so its window stays minimised while ZEFO protects this "
    "computer.\r\nClose the minimised window to end ZEFO.";

struct ProgramEnvironment {
  FileSystem* fs = nullptr;
  std::string app_folder;  // machine path
  MessageSink* messages = nullptr;
  Sound* sound = nullptr;
  Shell* shell = nullptr;
  Processes* processes = nullptr;  // programs running a file are ended before a fix
  ProcessTable* process_table = nullptr;  // the process manager's view of the processes
  std::string own_image;  // this program's image as the process table reports it
  ShellIntegration* shell_integration = nullptr;
  // Starts a program file (machine path) again after a kill with restart.
  std::function<bool(const std::string& path)> start_program;
  Registry* registry = nullptr;  // the startup manager's and the registry tweaker's; none: empty
  // The desktop's file manager, which the registry tweaker offers to restart.
  std::function<bool()> has_file_manager;
  std::function<void()> restart_file_manager;
  ProtectionUi* protection_ui = nullptr;
  ProcessScan* process_scan = nullptr;  // the Process Scan's pass; none: over processes
  ShellWindowsFactory shell_windows;    // the file manager's windows, for real-time protection
  LockStatusFn lock_status;             // the disk lock's status of a drive
  ToolPageHooks tool_hooks;             // what the tool pages do as they are reached
  std::function<CivilDate()> today;
  std::function<std::string()> pick_scan_folder;     // Custom Scan's folder dialog
  std::function<std::string()> pick_restore_folder;  // "Choose Path :"
  std::function<void(const std::string& url)> open_url;
  // Runs a scan; the windows run it on a worker thread. Empty: at once.
  std::function<void(std::function<void()> scan)> run_scan;
  // Called between the rows of the fixes and the quarantine list on the windows' thread.
  YieldHook yield;
  // Runs work on the windows' thread, queued (a scan's worker reaches the windows this
  // way). Empty: at once.
  std::function<void(std::function<void()> work)> post;
  // The program ended (a fatal message, the last window closed, a scan that could not
  // start); called on the windows' thread.
  std::function<void()> on_end;
  // The main window or the protection window was shown or hidden by the program itself (the
  // tray, a new disk, a real-time detection); called on the windows' thread.
  std::function<void()> on_windows_changed;
  // The splash's status and bar changed during the window start's loading: the windows
  // paint it before going on. Empty: nothing is painted.
  std::function<void()> paint_splash;
  // Threads that check the files of the scanner page's scans (as zefo-cli's --threads).
  int scan_threads = 1;
  // Files found clean and unchanged since are not read again; none: every file is read.
  VerdictCache* verdict_cache = nullptr;
  // A scan of the scanner page ended (on the windows' thread), and an action was taken on a
  // detection of it later ("quarantined", "deleted", "ignored", "restored"; machine path).
  std::function<void(const ScanSummary&)> scan_ended;
  std::function<void(const std::string& path, const std::string& action)> detection_action;
};

struct AboutView {
  Label lDB{"0"};
  Label lDate{"Unknow"};
  // The ClamAV signature set loaded beside the database (SignatureSetLine); the Home page
  // shows it too, its icon on while the set holds signatures.
  Label lSet{kNoSignatureSetLine};
  bool set_on = false;
};

// The web links of the main window.
enum class WebLink { kSite, kSocial, kDownload };

class Program {
 public:
  explicit Program(ProgramEnvironment env);
  ~Program();

  // Cuts the command line (the arguments without the program's path) and starts.
  void Main(const std::string& arguments);
  StartMode mode() const { return start_.mode(); }
  // A later start of the program handed its arguments to this one: "/U" shows the main
  // window, "/S" scans its paths with the report in view, anything else does nothing. False
  // when it must wait (a scan runs, or the background start has not loaded yet): the caller
  // hands it over again later.
  bool HandOver(const std::string& arguments);
  bool context_menu_mode() const { return start_.mode() == StartMode::kContextMenu; }
  // A fatal start-up message or the last window's close ended the program.
  bool ended() const { return ended_; }

  const SplashView& splash() const { return start_.splash(); }
  // The splash timer's tick (every 500 ms while it runs).
  void TickSplash() { start_.Tick(); }

  // The main window: loaded by its first use.
  bool main_loaded() const { return main_loaded_; }
  void EnsureMainLoaded();
  MainWindowModel& window() { return window_; }
  void ShowMainWindow();
  // The window became active: the update reminder by today's date, the protected text.
  void ActivateMainWindow();

  // Pages.
  void OpenPage(Page page);

  // Scanner page. A scan button also brings the "Current Report" sub-page into view.
  void ClickScan(int index);
  // A fix button or menu item of the detection list by its control name ("jcbutton2",
  // "mnFADel", ...), or "mnExMalLV" (Explore File).
  void ClickDetectionCommand(const std::string& control);
  // A quarantine list menu item.
  void ClickQuarantineCommand(QuarantineCommand command);

  // Real-time protection's check of the files directly in a folder, rows into lvRTP. Checks
  // run one after another on a thread of their own, in arrival order, also while a scan
  // runs: none is lost. Drain waits for those posted so far.
  void CheckFolderRealTime(const std::string& folder);
  void DrainRealTimeChecks() { realtime_.Drain(); }

  // The protection window: its buttons and list menu, and the tray menu.
  ProtectionWindow& protection_window() { return *protection_window_; }
  void ClickProtectionCommand(ProtectionCommand command);
  // The scan service's on-access protection found a file (a host path): its row goes into
  // lvRTP and the protection window comes up with a balloon, as for a folder the program
  // watched. Called on the window's thread.
  void OnAccessDetected(const std::string& host_path, const std::string& name, bool denied) {
    tray_.OnAccessDetected(host_path, name, denied);
  }
  // Whether the scan service's on-access protection runs: "Enable Protection" shows it.
  void SetOnAccessActive(bool on) { tray_.SetOnAccessActive(on); }
  bool on_access_active() const { return tray_.on_access_active(); }
  void ClickTrayMenu(TrayCommand command) { tray_.ClickMenu(command); }
  // A left double-click on the tray icon: the main window restored and shown.
  void DoubleClickTray() { tray_.DoubleClick(); }
  // tmFD's tick (every 4000 ms): a new removable disk is announced and becomes the pending
  // target of the next Custom Scan.
  void TickRemovableDisks();
  FolderWatcher& folder_watcher() { return *watcher_; }

  // The disk lock page: Lock Disk and Unlock Lock act on the ticked drives of lvDlock, say
  // "Finish !" and rebuild the list.
  void ClickLockCommand(LockCommand command);
  // The process manager's list menu ("mnKillProc", "mnPause", "mnResProc", "mnRefreshP",
  // "mnExpProc").
  void ClickProcessCommand(const std::string& control) { process_manager_->MenuCommand(control); }
  ProcessManager& process_manager() { return *process_manager_; }
  // The startup list's menu ("mnRef", "mnES", "mnDS", "mnDelS", "mnEx", "mnP").
  StartupManager& startup() { return *startup_; }
  // The registry tweaker page (read as the tool pages reach it; Apply Setting, Cancel).
  RegistryTweaker& tweaker() { return *tweaker_; }
  // The attribute page's model; its walk runs on the caller's thread.
  AttributeTool& attribute_tool() { return *attribute_tool_; }

  void ClickWebLink(WebLink link);
  // cMinSys: minimised, the tray icon added again.
  void Minimise();
  // cCloseSys or any other request to close the main window.
  CloseOutcome RequestClose();
  // The user closed the main window (minimised: whether it was minimised then). On a desktop
  // without a tray it stays minimised (said once); closed again while minimised, the program
  // asks to end as the tray's Exit does.
  CloseOutcome CloseMainWindow(bool minimised);

  ResultLists& lists() { return lists_; }
  ScannerPage& scanner() { return *scanner_; }
  SettingsPage& settings() { return settings_; }
  QuarantinePage& quarantine() { return *quarantine_page_; }
  const SignatureTable& signatures() const { return table_; }
  const AboutView& about() const { return about_; }
  const WebLinks& links() const { return links_; }
  FileAccess& files() { return files_; }
  const ProgramEnvironment& environment() const { return env_; }
  std::atomic<bool>& protection_active() { return tray_.protection_active(); }
  std::atomic<bool>& removable_timer() { return removable_timer_; }

 private:
  // What the start sequence and the tray reach of the program (program_wiring.cc).
  StartEnvironment StartSteps();
  ProtectionTrayEnvironment TrayHooks();
  bool LoadDatabase();
  void ApplySettings();
  void End();
  void RunScan(std::function<void()> scan);
  void Post(std::function<void()> work);
  void ChangedWindows();
  // The context-menu scan of paths (split at "|", the last piece ignored), its report in view.
  void ScanContextMenuPaths(std::vector<std::string> paths);
  // After a scan the user asked for: "Malware Detect" when it found something.
  void ShowDetectionsIfAny();
  void ExitApplication();
  MessageAnswer Message(const std::string& text, const std::string& title, MessageIcon icon,
                        MessageButtons buttons = MessageButtons::kOk);

  ProgramEnvironment env_;
  NullShellIntegration null_shell_;
  NullProtectionUi null_protection_ui_;
  ProtectionTray tray_;  // the tray's marks and protection's switch: before what uses them
  StderrMessageSink stderr_messages_;
  FileAccess files_;
  std::atomic<bool> removable_timer_{false};
  ResultLists lists_;
  SignatureTable table_;
  std::unique_ptr<knowledge::SignatureSet> signature_set_;  // the default ClamAV set, mapped
  SettingsPage settings_;
  std::unique_ptr<VerdictPipeline> pipeline_;       // the real-time checks
  std::unique_ptr<VerdictPipeline> scan_pipeline_;  // the scanner page's: what it cannot finish is told too
  std::unique_ptr<MemoryScan> memory_scan_;
  std::unique_ptr<ScannerPage> scanner_;
  FixEnvironment fix_;  // the fix actions of both detection lists
  QuarantineStore store_;
  std::unique_ptr<QuarantinePage> quarantine_page_;
  MainWindowModel window_;
  AboutView about_;
  WebLinks links_;
  std::unique_ptr<AttributeTool> attribute_tool_;
  std::unique_ptr<ProcessManager> process_manager_;
  std::unique_ptr<Registry> empty_registry_;  // when the environment gives none
  std::unique_ptr<RegistryLayer> registry_;
  std::unique_ptr<StartupManager> startup_;
  std::unique_ptr<RegistryTweaker> tweaker_;
  std::unique_ptr<ProtectionWindow> protection_window_;
  std::unique_ptr<FolderWatcher> watcher_;
  RemovableDiskPoll removable_poll_;
  SerialQueue realtime_;  // after what its jobs use: it stops first
  StartSequence start_;
  bool main_loaded_ = false;
  bool database_unreadable_said_ = false;
  bool no_tray_said_ = false;
  std::atomic<bool> ended_{false};
};

}  // namespace zefo
