/*
 * Ties the start sequence, main window, tray and page models together on the windows' thread. Main
 * parses the arguments for the start sequence; the main window loads once through
 * EnsureMainLoaded, which ShowMainWindow and LoadDatabase call first. Scans leave through RunScan
 * and return through Post, and real-time folder checks run one at a time on realtime_. End does
 * its work once, however many closing paths reach it.
 */
#include "app/program.h"

#include "core/file_helpers.h"
#include "scan/scan_targets.h"
#include "tools/disk_lock.h"

namespace zefo {

// With the watcher stopped no new folder event can queue a check; Drain then waits for those
// already queued, which use pipeline_ and the file system.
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
  // exchange sets the flag and returns its old value in one step, so a second call, even from
  // another thread, returns here and on_end runs once.
  if (ended_.exchange(true)) return;
  start_.Close();
  window_.SetShown(false);
  if (env_.on_end) env_.on_end();
}

void Program::Post(std::function<void()> work) {
  // Without a post hook the work runs at once on the caller's thread.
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

void Program::Main(const std::string& arguments) { start_.Start(ParseCommandLine(arguments)); }

void Program::EnsureMainLoaded() {
  // The flag is set before the loading, so a call reached during it returns instead of loading
  // twice.
  if (main_loaded_) return;
  main_loaded_ = true;
  LayoutLists(lists_);
  // The protection window loads with the lists: one watcher per open window, the tray icon.
  watcher_->CompactObject();
  if (!context_menu_mode()) tray_.AddProgramIcon();
  settings_.Load();
  ApplySettings();
  // The entry-point pattern and icon tables are constant tables of the checks.
  settings_.HideUpdateReminder();
  settings_.ShowDefinitionDate(table_.definition_date());
  settings_.ShowStatusItems();
}

bool Program::LoadDatabase() {
  EnsureMainLoaded();
  // The label shows the unreadable state on every failure, the message only on the first; the
  // caller gets false.
  if (!LoadSignatureDatabase(files_, env_.app_folder + kDatabaseFile, &table_)) {
    // The program goes on without it: the checks that need no database still run.
    settings_.ShowDefinitionDate(kUnreadableDatabaseLabel);
    if (!database_unreadable_said_) {
      database_unreadable_said_ = true;
      Message(kUnreadableDatabaseMessage, kStartErrorTitle, MessageIcon::kError);
    }
    return false;
  }
  for (const std::string& name : table_.names()) lists_.vir_lst.AddRow(ListRow{name, {}, 0}, 0);
  about_.lDB.text = table_.count_text();
  about_.lDate.text = table_.definition_date();
  settings_.ShowDefinitionDate(table_.definition_date());
  return true;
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
      // Cleared before the reload so its rows are not added twice.
      lists_.quar.Clear();
      quarantine_page_->LoadQuarantineList();
      break;
    // Tools and About go through the window model, which reopens them on their first sub-page.
    case Page::kTools: window_.OpenTools(); break;
    case Page::kAbout: window_.OpenAbout(); break;
    default: window_.ShowPage(page); break;
  }
}

void Program::ClickScan(int index) {
  // Only indexes 0 to 3 are scan buttons; a disabled button or a scan already running makes the
  // click do nothing.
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
  const std::vector<FixedRow> done = FixResultList(command->scope, lists_.mal, command->mode, fix_);
  // Only rows whose outcome names a history action are reported.
  if (!env_.detection_action) return;
  for (const FixedRow& row : done) {
    const std::string action = HistoryActionOf(row.outcome);
    if (!action.empty()) env_.detection_action(row.path, action);
  }
}

void Program::ClickQuarantineCommand(QuarantineCommand command) {
  std::vector<std::string> restored;
  switch (command) {
    case QuarantineCommand::kRestoreSelected: restored = quarantine_page_->RestoreSelected(); break;
    case QuarantineCommand::kRestoreSelectedTo: restored = quarantine_page_->RestoreSelectedTo(); break;
    case QuarantineCommand::kDeleteAll: quarantine_page_->DeleteAll(); break;
    case QuarantineCommand::kDeleteSelected: quarantine_page_->DeleteSelected(); break;
  }
  // Only the old paths returned by the restores are reported; deletions are not.
  if (!env_.detection_action) return;
  // A file whose restore failed or was cancelled stays in the quarantine and is not told.
  for (const std::string& old_path : restored) env_.detection_action(old_path, "restored");
}

void Program::CheckFolderRealTime(const std::string& folder) {
  // The listing happens inside the job too, so the caller only queues and each folder's files are
  // checked in arrival order.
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
    // Posted so that the lists and page are read on the windows' thread once the scan's worker is
    // done.
    Post([this] { ShowDetectionsIfAny(); });
  });
}

bool Program::HandOver(const std::string& arguments) {
  // An ended program answers true, so the caller stops handing the arguments over.
  if (ended_) return true;
  const StartRequest r = ParseCommandLine(arguments);
  if (r.mode == StartMode::kBackground) return true;  // it runs in the background already
  // Until the background start has loaded the database, nothing is scanned or shown.
  if (start_.loading_in_background() || scanner_->running()) return false;
  ShowMainWindow();
  if (r.mode == StartMode::kContextMenu) {
    // A piece that cannot be scanned is said, but the running program goes on: only the
    // pieces that are there are scanned (the last piece stays the ignored one).
    std::vector<std::string> paths;
    bool said = false;
    // The bound k + 1 < size skips the final piece and is false at once for an empty list. For
    // pieces {"a", "b", ""}, "a" and "b" are checked, and a missing one is reported just once.
    for (size_t k = 0; k + 1 < r.context_menu_paths.size(); ++k) {
      const std::string& piece = r.context_menu_paths[k];
      if (FileExists(*env_.fs, piece) || FolderExists(*env_.fs, piece)) {
        paths.push_back(piece);
      } else if (!said) {
        said = true;
        Message(kInvalidScanPathMessage, "Error !", MessageIcon::kError);
      }
    }
    // The skipped final piece is put back as an empty entry after the checked ones.
    paths.emplace_back();
    scanner_->SetPendingTarget(r.pending_target);
    // Earlier detection and skipped rows are cleared so the report holds only this scan.
    lists_.mal.Clear();
    lists_.skipped.Clear();
    ScanContextMenuPaths(std::move(paths));
  }
  ChangedWindows();
  return true;
}

void Program::ShowDetectionsIfAny() {
  // Nothing happens when the scan found nothing or the user has left the scanner page meanwhile.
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
  // Download shows its note first; any link opens only with an open_url hook and an address
  // IsWebAddress accepts.
  if (env_.open_url && IsWebAddress(url)) env_.open_url(url);
}

void Program::Minimise() {
  window_.Minimise();
  tray_.AddIconAfterMinimise();
}

void Program::ClickLockCommand(LockCommand command) {
  // Only ticked drives are acted on; "Finish !" comes once after all of them, and the rebuilt list
  // shows their new status.
  for (const ListRow& row : lists_.dlock.Rows()) {
    if (!row.checked) continue;
    if (command == LockCommand::kLock) {
      LockDrive(*env_.fs, row.text);
    } else {
      UnlockDrive(*env_.fs, row.text);
    }
  }
  Message("Finish !", kApplicationTitle, MessageIcon::kInformation);
  lists_.dlock.Clear();
  BuildDriveList(*env_.fs, &lists_.dlock, env_.lock_status);
}

void Program::ClickProtectionCommand(ProtectionCommand command) { protection_window_->Command(command); }

void Program::ApplySettings() {
  settings_.ApplySettings();
  tray_.SettingsApplied();
}

void Program::ExitApplication() {
  const bool scanning = scanner_->running();
  // Any answer but Yes returns. After a Yes, RequestClose may ask again and may itself end the
  // program; the guard in End makes the later End harmless.
  const char* question = scanning ? "Scanning is in progress !\r\nDo you want to exit now ?" : "Are you sure want to exit ?";
  if (Message(question, "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo) != MessageAnswer::kYes) return;
  env_.protection_ui->RemoveTrayIcon();
  RequestClose();  // the main window's own closing rules
  scanner_->PressStop();
  protection_window_->ClickClose();
  End();
}

void Program::TickRemovableDisks() {
  // The atomic flag is copied into a local the tick may clear; it is written back only to switch
  // the timer off, never on.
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
  // Only a Hide on a desktop without a tray is changed here; every other outcome passes through as
  // RequestClose gave it.
  if (outcome != CloseOutcome::kHide || env_.protection_ui->HasTray()) return outcome;
  if (minimised) {
    // Closed again while minimised, the program asks to end; a No leaves it minimised.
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
  // Hide minimises, then hides the window; Exit stops the scan and ends; Stay Open changes
  // nothing.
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
