/*
 * Runs the program's start in the mode the request names. Window and context-menu starts load at
 * once through Load, while a background start only shows the splash and arms its timer, and Tick
 * then performs one step per call. ShowSplash's file checks come before any loading, and a failed
 * check goes through Fatal, whose false return makes each caller stop. Every effect outside the
 * splash state goes through the env_ callbacks.
 */
#include "app/start_sequence.h"

#include "core/file_helpers.h"

namespace zefo {

void StartSequence::Start(const StartRequest& request) {
  mode_ = request.mode;
  switch (mode_) {
    case StartMode::kContextMenu:
      // The pending target is recorded before loading; the paths are scanned only after Load has
      // shown the main window.
      env_.set_pending_target(request.pending_target);
      if (!Load()) return;
      env_.scan_paths(request.context_menu_paths);
      return;
    case StartMode::kWindow:
      env_.reset_scan_page();
      if (!ShowSplash()) return;
      splash_.topmost = true;
      Load();
      return;
    case StartMode::kBackground:
      // The background start loads nothing here: once tm is set, the later Tick calls do the
      // loading, and the splash ends up not topmost.
      if (!ShowSplash()) return;
      splash_.topmost = true;
      splash_.tm = true;
      splash_.topmost = false;
      return;
  }
}

bool StartSequence::OrdinaryFile(const std::string& path) {
  const uint32_t a = env_.fs->GetAttributes(path);
  // Missing paths, directories, hidden files and system files are all refused as ordinary files.
  return a != attr::kInvalid && !(a & (attr::kDirectory | attr::kHidden | attr::kSystem));
}

// The timer is stopped before the message so no step runs after a fatal check; returning false
// lets callers write "return Fatal(...)".
bool StartSequence::Fatal(const char* text) {
  splash_.tm = false;
  splash_.topmost = false;
  env_.messages->Show(text, kStartErrorTitle, MessageIcon::kError, MessageButtons::kOk);
  env_.end();
  return false;
}

bool StartSequence::ShowSplash() {
  splash_ = SplashView();
  splash_.loaded = true;
  splash_.label8.text.clear();
  // The database is checked before the settings file, so when both are missing only the database
  // message appears.
  if (!OrdinaryFile(env_.app_folder + kDatabaseFile)) return Fatal("Sorry, Database Virus Not Found");
  if (!OrdinaryFile(env_.app_folder + kSettingsFile)) return Fatal("Sorry, File Component Not Found");
  splash_.ticks = 0;
  splash_.label8.text.clear();
  const std::string quarantine = env_.app_folder + "\\Quarantine";
  // The Quarantine folder is created only when it does not exist yet.
  if (!PathExists(*env_.fs, quarantine)) env_.fs->CreateFolder(quarantine);
  splash_.topmost = true;
  splash_.shown = true;
  return true;
}

void StartSequence::ShowStep(int percent, const char* text) {
  // A context-menu start never shows the splash, so its steps paint nothing.
  if (!splash_.shown) return;
  splash_.pbSplash.SetValue(percent);
  splash_.pbSplash.text = std::to_string(percent) + "%";
  splash_.label8.text = text;
  if (env_.paint_splash) env_.paint_splash();
}

bool StartSequence::Load() {
  env_.load_main_window();
  // The window start's splash shows the steps as the background start's timer does (events
  // that arrive while it is painted find the main window loaded).
  ShowStep(5, "Loading Configuration Database [5 %]");
  // This is the context-menu start's only database check, and its message text differs from the
  // one the splash check uses.
  if (!FileExists(*env_.fs, env_.app_folder + kDatabaseFile)) {
    env_.messages->Show("Database Virus Not Found !", kStartErrorTitle, MessageIcon::kError, MessageButtons::kOk);
    env_.end();
    return false;
  }
  env_.load_database();  // a database that cannot be read is said, and the program goes on
  ShowStep(100, "Starting User Infterfaces [100 %]");
  // A missing settings file only gives a warning; apply_settings still runs, using the design
  // values.
  if (!env_.load_settings()) {
    env_.messages->Show("\"Setting.ini\"wasn't found\r\nZEFO will use Default Setting", "ZEFO",
                        MessageIcon::kWarning, MessageButtons::kOk);
  }
  env_.apply_settings();
  env_.show_main_window();
  env_.first_tool_picture();
  // The splash goes back to its defaults: not loaded, not shown, and with its timer off.
  splash_ = SplashView();
  return true;
}

void StartSequence::Tick() {
  if (!splash_.tm) return;
  const int n = splash_.ticks;
  // ticks counts the steps already done; the fifth call stops the timer, and calls after that
  // return at the tm check.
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
      env_.load_database();
      break;
    case 1:
      splash_.pbSplash.text = "100%";
      splash_.pbSplash.SetValue(100);
      splash_.label8.text = "Starting User Infterfaces [100 %]";
      break;
    case 2:
      // The splash is hidden here but stays loaded until the next tick resets it.
      splash_.shown = false;
      env_.first_tool_picture();
      break;
    case 3:
      splash_ = SplashView();  // not topmost, unloaded: its timer goes with it
      env_.show_notice();
      break;
  }
}

}  // namespace zefo
