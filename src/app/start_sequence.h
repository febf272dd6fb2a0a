// The program's start, from its command line to the main window. A window start (/U) shows
// the splash and loads at once; a background start (no switch) shows the splash and loads on
// the splash timer's ticks, the main window staying hidden; a context-menu start (/S) shows no
// splash, loads at once and scans the listed paths with their report in view.
//
// It promises: the splash's checks first (the database and the settings file there as
// ordinary files, else the start ends with its message; the Quarantine folder made when
// missing); then the loading steps in their order (the main window's load, the database, the
// settings applied, the main window shown with its first tool picture), the splash's bar and
// status showing each step; a database file that went missing since the splash ends the start.
// The background start's timer takes four ticks: the database, the last step's texts, the
// splash hidden, the splash unloaded with the protection notice. The rest of the program is
// reached only through StartEnvironment. Called on the windows' thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/message_sink.h"
#include "platform/file_system.h"
#include "scan/page_controls.h"

namespace zefo {

struct SplashView {
  bool loaded = false;
  bool shown = false;
  bool topmost = false;
  Label label8{"Loading......"};
  ProgressBar pbSplash;
  bool tm = false;  // the 500 ms timer of the background start
  int ticks = 0;
};

// The title of the start's error messages.
constexpr char kStartErrorTitle[] = "ZEFO Error !";
// The database and the settings file below the AppFolder.
constexpr char kDatabaseFile[] = "\\VirDb\\db1.dbC";
constexpr char kSettingsFile[] = "\\Setting.ini";

struct StartEnvironment {
  FileSystem* fs = nullptr;
  std::string app_folder;  // machine path
  MessageSink* messages = nullptr;
  // The splash's status and bar changed during a loading at once: the windows paint it
  // before going on. Empty: nothing is painted.
  std::function<void()> paint_splash;
  // The main window's load (the lists, the tray icon, the settings shown); once.
  std::function<void()> load_main_window;
  // Reads the database into the lists; a database that cannot be read is said by it.
  std::function<void()> load_database;
  // Reads Setting.ini; false when it is missing (the design values are used).
  std::function<bool()> load_settings;
  std::function<void()> apply_settings;
  std::function<void()> show_main_window;
  // The main window's tool picture set to the first.
  std::function<void()> first_tool_picture;
  // The sliding protection notice, at the end of the background start.
  std::function<void()> show_notice;
  // The window start: the scanner page idle, as on a first open.
  std::function<void()> reset_scan_page;
  // The context-menu start: the raw path list is the pending target, then the pieces are
  // scanned (the last one ignored) with the report in view.
  std::function<void(const std::string& pending_target)> set_pending_target;
  std::function<void(std::vector<std::string> paths)> scan_paths;
  // A fatal message ended the start: the program ends.
  std::function<void()> end;
};

class StartSequence {
 public:
  explicit StartSequence(StartEnvironment env) : env_(std::move(env)) {}

  // Starts as the request says.
  void Start(const StartRequest& request);
  StartMode mode() const { return mode_; }

  const SplashView& splash() const { return splash_; }
  // The splash timer's tick (every 500 ms while splash().tm).
  void Tick();
  // The background start's timer has not loaded the database yet.
  bool loading_in_background() const { return splash_.tm; }
  // The program ended: the splash goes, its timer with it.
  void Close() { splash_ = SplashView(); }

 private:
  // Shows the splash, running its checks first; false when they ended the program.
  bool ShowSplash();
  // The loading at once of the window start and the context-menu start.
  bool Load();
  void ShowStep(int percent, const char* text);
  bool OrdinaryFile(const std::string& path);
  bool Fatal(const char* text);

  StartEnvironment env_;
  StartMode mode_ = StartMode::kBackground;
  SplashView splash_;
};

}  // namespace zefo
