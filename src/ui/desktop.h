// The desktop program put together: the Program over the machine, its windows (splash,
// main window, authoring tool), the message boxes, the scan worker and the timers. main()
// makes one; the window tests, the screenshots and the benchmark make theirs over throw-away
// machines.
#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>

#include "app/authoring_tool.h"
#include "app/program.h"
#include "platform/linux/linux_file_locks.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_processes.h"
#include "platform/linux/linux_shell.h"
#include "ui/main_window.h"
#include "ui/protection_window_widget.h"
#include "ui/qt_message_sink.h"
#include "ui/qt_tray.h"
#include "ui/scan_worker.h"
#include "service/on_access_subscriber.h"
#include "ui/splash_window.h"
#include "history/clean_file_cache.h"
#include "history/history_recorder.h"
#include "history/scan_history.h"

namespace zefo::ui {

class AuthoringWindow;

struct DesktopOptions {
  FileSystem* fs = nullptr;
  std::string app_folder;                  // machine path
  std::function<CivilDate()> today;        // default: the local date
  std::function<std::string()> pick_scan_folder;     // default: a folder dialog
  std::function<std::string()> pick_restore_folder;  // default: a folder dialog
  ToolPageFactories tools;
  ProcessScan* process_scan = nullptr;
  ShellIntegration* shell_integration = nullptr;
  Registry* registry = nullptr;               // the machine's registry; none: empty
  std::function<bool()> has_file_manager;     // default: none
  std::function<void()> restart_file_manager;
  ShellWindowsFactory shell_windows;  // the file manager's windows; none: nothing is watched
  Sound* sound = nullptr;  // default: the desktop's player
  // The scan service whose on-access detections the protection window shows; empty: none.
  std::string service_socket;
  // The user's scan history and clean-file cache (host paths); empty: none is kept.
  std::string history_path;
  std::string cache_path;
  // The Setting page's scheduled scans; none: the box says they are not available.
  ScheduleHooks schedules;
  // How long each step of the window start's splash stays in view (its first paint is
  // always waited for).
  int splash_step_ms = 0;
  // Threads that check the files of the scanner page's scans.
  int scan_threads = 1;
};


class Desktop : public QObject {
  Q_OBJECT
 public:
  explicit Desktop(DesktopOptions options);
  ~Desktop() override;

  // Starts from the argument text; false when start-up ended the program.
  bool Start(const std::string& arguments);
  // The argument text of a later start of the program: run here, now or as soon as the
  // program can (after the running scan, after the background start has loaded).
  void HandOver(const std::string& arguments);

  Program& program() { return *program_; }
  MainWindow& main_window() { return *main_; }
  SplashWindow& splash() { return *splash_; }
  QtMessageSink& messages() { return messages_; }
  QtTray& tray() { return tray_; }
  ProtectionWindowWidget& protection_window() { return *rtp_; }
  ScanWorker& worker() { return worker_; }
  void ShowAuthoringTool();
  AuthoringWindow* authoring_window() { return authoring_window_; }

 signals:
  // The program ended: the event loop may quit.
  void ended();

 public:
  // The folder dialog (the Custom Scan's, the restore's "Choose Path :"): a machine path, or
  // empty when cancelled.
  std::string PickFolder(const char* title);

 private:
  // Shows and hides the windows as the models say.
  void SyncWindows();
  // Paints the splash as the model holds it, and keeps it in view for a step.
  void PaintSplash();
  void HandOverWaiting();
  std::deque<std::string> waiting_requests_;

  DesktopOptions options_;
  QtMessageSink messages_;
  QtTray tray_;
  LinuxShell shell_;
  // The history, opened when first used; its trouble is said once.
  ScanHistory* History();
  // The history's recorder for the window's scans (machine paths).
  HistoryRecorder Recorder();
  void RecordScan(const ScanSummary& summary);

 public:
  // A balloon for each scheduled scan recorded since the last look (the timer looks every
  // kScheduledScanPollMs); the first look only notes where the history stands.
  void CheckScheduledScans();
  static constexpr int kScheduledScanPollMs = 30000;

 private:
  QTimer schedule_poll_;
  int64_t last_scheduled_scan_ = -1;  // the newest scan id seen; -1: not looked yet

  std::unique_ptr<LinuxFileLocks> cache_locks_;
  std::unique_ptr<CleanFileCache> cache_;
  std::unique_ptr<ScanHistory> history_;
  bool history_said_ = false;
  std::unique_ptr<LinuxProcesses> processes_;
  std::unique_ptr<LinuxProcessTable> process_table_;
  ScanWorker worker_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<ProtectionWindowWidget> rtp_;
  QTimer tm_fd_;       // the removable-disk poll
  QTimer rtp_draw_;    // redraws the protection window's list while it is shown
  std::unique_ptr<AuthoringTool> authoring_;
  std::unique_ptr<OnAccessSubscriber> on_access_;  // last made, first gone: it calls into the rest
  AuthoringWindow* authoring_window_ = nullptr;
  QTimer tm_;  // the splash timer of the background start
  bool background_done_ = false;
};

}  // namespace zefo::ui
