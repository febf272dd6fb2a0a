/*
 * Assembles the desktop program. The constructor fills a ProgramEnvironment whose callbacks reach
 * back into this object, builds the Program from it, then the splash, main and protection windows,
 * and finally wires up the timers, the tray, the scan worker and the optional on-access
 * subscriber. The models do not touch the windows directly: after each input, tick or finished
 * scan, SyncWindows redraws the windows from the models. Later start requests wait in a queue
 * until the Program accepts them. The scan history is opened on first use, and a 30-second poll
 * turns newly recorded scheduled scans into tray balloons.
 */
#include "ui/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QDir>
#include <QFileDialog>
#include <QThread>
#include <QUrl>
#include <ctime>

#include "core/file_helpers.h"
#include "ui/authoring_window.h"
#include "ui/gui_thread.h"

namespace zefo::ui {
namespace {

// localtime_r counts years from 1900 and months from 0, hence the two corrections.
CivilDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace

// Returns nullptr when no history path is set; otherwise the history is created on the first call.
// Its error is reported once, but the history is still returned.
ScanHistory* Desktop::History() {
  if (options_.history_path.empty()) return nullptr;
  if (!history_) history_ = std::make_unique<ScanHistory>(options_.history_path);
  if (!history_->error().empty() && !history_said_) {
    history_said_ = true;
    messages_.Show(history_->error(), "Scan History", MessageIcon::kWarning, MessageButtons::kOk);
  }
  return history_.get();
}

void Desktop::CheckScheduledScans() {
  ScanHistory* history = History();
  if (!history) return;
  // List returns the newest rows first, so front() holds the highest id. Only the 20 newest rows
  // are ever looked at.
  const std::vector<HistoryScan> newest = history->List(20);
  const int64_t seen = last_scheduled_scan_;
  last_scheduled_scan_ = newest.empty() ? 0 : std::max(seen, newest.front().id);
  // On the first look (seen is -1), only the baseline is stored. For example, with seen at 7 and
  // ids 9, 8, 7, the loop goes oldest first and gives balloons for 8 then 9, if they are scheduled
  // scans, and the baseline becomes 9.
  if (seen < 0) return;
  for (auto it = newest.rbegin(); it != newest.rend(); ++it) {
    if (it->id <= seen || it->kind != ScanKindName(ScanKind::kSchedule)) continue;
    const std::string text = "Scheduled scan finished: " + std::to_string(it->scanned) + " file[s] scanned, " +
                             std::to_string(it->detected) + " threat[s] detected.";
    tray_.Balloon(kApplicationTitle, text, it->detected > 0 ? MessageIcon::kError : MessageIcon::kInformation);
  }
}

HistoryRecorder Desktop::Recorder() {
  // A fresh recorder is made on each call, turning each row's machine path into a host path
  // through the file system.
  return HistoryRecorder(History(), SystemClock(),
                         [fs = options_.fs](const std::string& path) { return HostPathOfRow(*fs, path); });
}

void Desktop::RecordScan(const ScanSummary& s) {
  // The clean-file cache is saved before each window scan is recorded.
  if (cache_) cache_->Save();
  Recorder().Record(ScanKind::kWindow, s);
}

Desktop::Desktop(DesktopOptions options) : options_(std::move(options)) {
  processes_ = std::make_unique<LinuxProcesses>(options_.fs);
  process_table_ = std::make_unique<LinuxProcessTable>(options_.fs);
  ProgramEnvironment env;
  env.fs = options_.fs;
  env.app_folder = options_.app_folder;
  env.messages = &messages_;
  // The Program's sound falls back to the desktop shell when no sound is given.
  env.sound = options_.sound ? options_.sound : &shell_;
  env.shell = &shell_;
  env.processes = processes_.get();
  env.process_table = process_table_.get();
  env.own_image = processes_->ImagePath(processes_->CurrentProcessId());
  env.shell_integration = options_.shell_integration;
  env.registry = options_.registry;
  // The Program works in machine paths, so a program file is mapped to its host path before it is
  // started.
  env.start_program = [fs = options_.fs](const std::string& path) { return StartProgramFile(fs->ToHostPath(path)); };
  env.has_file_manager = options_.has_file_manager;
  env.restart_file_manager = options_.restart_file_manager;
  env.protection_ui = &tray_;
  env.shell_windows = options_.shell_windows;
  env.on_windows_changed = [this] { SyncWindows(); };
  env.paint_splash = [this] { PaintSplash(); };
  env.process_scan = options_.process_scan;
  env.today = options_.today ? options_.today : LocalDate;
  env.pick_scan_folder = options_.pick_scan_folder ? options_.pick_scan_folder : [this] { return PickFolder(""); };
  env.pick_restore_folder =
      options_.pick_restore_folder ? options_.pick_restore_folder : [this] { return PickFolder("Choose Path :"); };
  env.open_url = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
  // Scans run on the worker's thread; when one finishes, the worker's finished signal refreshes
  // the window and retries waiting requests.
  env.run_scan = [this](std::function<void()> scan) { worker_.Start(std::move(scan)); };
  // The windows' thread keeps drawing during long loops it runs itself (the fixes, the
  // quarantine list); a scan's worker thread has no events of its own to process.
  env.yield = [] {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  };
  // The work is queued to this object's thread, so it runs later from the event loop even when
  // posted from that same thread.
  env.post = [this](std::function<void()> work) {
    QMetaObject::invokeMethod(this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
  };
  // Hides every window, removes the tray icon and stops the splash timer before emitting ended.
  env.on_end = [this] {
    if (main_) main_->hide();
    if (splash_) splash_->hide();
    if (rtp_) rtp_->hide();
    tray_.RemoveTrayIcon();
    tm_.stop();
    emit ended();
  };
  cache_locks_ = std::make_unique<LinuxFileLocks>(options_.fs);
  if (!options_.cache_path.empty()) cache_ = OpenCleanFileCache(options_.fs, cache_locks_.get(), options_.cache_path, DayNumber());
  env.verdict_cache = cache_.get();
  env.scan_threads = options_.scan_threads;
  env.scan_ended = [this](const ScanSummary& s) { RecordScan(s); };
  env.detection_action = [this](const std::string& path, const std::string& action) {
    Recorder().SetAction(path, action);
  };
  // The Program is built only once env is complete; the windows below take a reference to it.
  program_ = std::make_unique<Program>(env);

  splash_ = std::make_unique<SplashWindow>();
  main_ = std::make_unique<MainWindow>(*program_, options_.tools);
  rtp_ = std::make_unique<ProtectionWindowWidget>(*program_);
  // Each hook is attached only when the page exists and has the expected type.
  if (auto* scanner = dynamic_cast<ScannerPageWidget*>(main_->page(Page::kScanner))) {
    scanner->SetHistory([this] { return History(); });
  }
  if (auto* setting = dynamic_cast<SettingPageWidget*>(main_->page(Page::kSetting))) {
    setting->SetSchedules(options_.schedules);
  }
  if (auto* home = dynamic_cast<HomePageWidget*>(main_->page(Page::kHome))) {
    home->SetFileManagerProbe(options_.has_file_manager);
  }
  // Polling starts only when both a history and scheduled scans exist. The first call records the
  // baseline, so scans made earlier give no balloons.
  if (!options_.history_path.empty() && options_.schedules.available()) {
    CheckScheduledScans();
    connect(&schedule_poll_, &QTimer::timeout, this, [this] { CheckScheduledScans(); });
    schedule_poll_.start(kScheduledScanPollMs);
  }
  tray_.on_menu = [this](const std::string& control) {
    TrayCommand command;
    // A control name that maps to no tray command is ignored, but the windows are still synced.
    if (CommandOfControl(control, &command)) program_->ClickTrayMenu(command);
    SyncWindows();
  };
  tray_.on_open = [this] {
    program_->DoubleClickTray();
    SyncWindows();
  };
  tm_fd_.setInterval(kRemovablePollMs);
  connect(&tm_fd_, &QTimer::timeout, this, [this] { program_->TickRemovableDisks(); });
  tm_fd_.start();
  rtp_draw_.setInterval(200);
  // Every 200 ms the protection window is refreshed, but only while it is shown. The tray note is
  // updated on every tick regardless.
  connect(&rtp_draw_, &QTimer::timeout, this, [this] {
    if (rtp_->isVisible()) rtp_->Refresh();
    // The tray says what really protects, under the switch's own tooltip.
    if (auto* home = dynamic_cast<HomePageWidget*>(main_->page(Page::kHome))) {
      const ProtectionFacts f = home->facts();
      tray_.SetNote(ProtectorNote(WhatProtects(f), f.switch_on));
    }
  });
  rtp_draw_.start();
  messages_.SetParent(main_.get());
  // One signal is forwarded straight to another: an exit request from the main window ends the
  // event loop's run in the same way as on_end.
  connect(main_.get(), &MainWindow::exitRequested, this, &Desktop::ended);
  connect(main_.get(), &MainWindow::authoringToolRequested, this, &Desktop::ShowAuthoringTool);
  connect(&worker_, &ScanWorker::finished, this, [this] {
    main_->Refresh();
    // A request refused while the scan ran may be accepted now.
    HandOverWaiting();
  });
  tm_.setInterval(500);
  // This timer runs only when Start finds the splash model's timer on; each tick advances the
  // splash and retries waiting requests.
  connect(&tm_, &QTimer::timeout, this, [this] {
    program_->TickSplash();
    SyncWindows();
    HandOverWaiting();
  });
  if (!options_.service_socket.empty()) {
    // The subscriber's thread hands each event to the window's thread.
    on_access_ = std::make_unique<OnAccessSubscriber>(
        options_.service_socket,
        [this](bool on) { QMetaObject::invokeMethod(this, [this, on] { program_->SetOnAccessActive(on); }); },
        [this](const OnAccessDetection& d) {
          // The detection is copied into the queued call, because the subscriber's object may not
          // outlive this call.
          QMetaObject::invokeMethod(this, [this, d] {
            program_->OnAccessDetected(d.host_path, d.name, d.denied);
            SyncWindows();
          });
        });
  }
}

Desktop::~Desktop() {
  // The subscriber goes first so that nothing more is queued into the objects torn down after it.
  on_access_.reset();
  // A scan still running ends at its next entry; the windows go before the program.
  if (worker_.busy()) program_->scanner().PressStop();
  // Join waits for the worker after the stop request, so the Program outlives any scan still using
  // it.
  worker_.Join();
  if (cache_) cache_->Save();  // what the real-time checks learned
}

std::string Desktop::PickFolder(const char* title) {
  // The dialog's parent is the main window only while it is shown. A cancel gives an empty string,
  // and a chosen folder is returned as a machine path.
  return OnGuiThread<std::string>([this, title] {
    const QString host =
        QFileDialog::getExistingDirectory(main_->isVisible() ? main_.get() : nullptr, title, QDir::homePath());
    if (host.isEmpty()) return std::string();
    return options_.fs->ToMachinePath(host.toStdString());
  });
}

bool Desktop::Start(const std::string& arguments) {
  program_->Main(arguments);
  // Start-up may end the Program itself, in which case the caller should not run the event loop.
  if (program_->ended()) return false;
  if (program_->splash().tm) tm_.start();
  SyncWindows();
  return true;
}

void Desktop::SyncWindows() {
  splash_->Draw(program_->splash());
  const MainWindowView& v = program_->window().view();
  // The main window is only ever brought forward here, never hidden; hiding happens in on_end.
  if (v.shown && (!main_->isVisible() || main_->isMinimized())) {
    main_->showNormal();
    main_->raise();
    main_->activateWindow();
  }
  // This runs once, after the main window has loaded and the splash model has closed.
  if (program_->mode() == StartMode::kBackground && !background_done_ && program_->main_loaded() &&
      !program_->splash().loaded) {
    // The background start leaves only the tray and the notice. A desktop without a tray
    // gets the main window minimised instead, so that the user can still reach it.
    background_done_ = true;
    if (!tray_.available()) main_->showMinimized();
  }
  main_->Refresh();
  rtp_->Refresh();
}

void Desktop::PaintSplash() {
  splash_->Draw(program_->splash());
  splash_->repaint();
  QElapsedTimer shown;
  shown.start();
  // The loop runs at least once, processing events for up to 20 ms each round, until
  // splash_step_ms has passed; with 0 it runs a single round.
  do {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  } while (shown.elapsed() < options_.splash_step_ms);
}

void Desktop::HandOver(const std::string& arguments) {
  waiting_requests_.push_back(arguments);
  HandOverWaiting();
}

void Desktop::HandOverWaiting() {
  // Requests are handed over strictly in order, stopping at the first one the Program refuses;
  // later ticks and finished scans retry it.
  while (!waiting_requests_.empty() && program_->HandOver(waiting_requests_.front())) {
    waiting_requests_.pop_front();
    SyncWindows();
  }
}

void Desktop::ShowAuthoringTool() {
  // The tool and its window are made once and reused. The window is a child of the main window,
  // while the tool is owned here.
  if (!authoring_) {
    authoring_ = std::make_unique<AuthoringTool>(&program_->files());
    authoring_window_ = new AuthoringWindow(authoring_.get(), options_.fs, main_.get());
  }
  authoring_window_->show();
  authoring_window_->raise();
}

}  // namespace zefo::ui
