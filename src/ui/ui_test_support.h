// What the window tests, the screenshots and the window benchmark share: a throw-away
// machine with an AppFolder (the shipped database or a one-record one, default settings) and
// a Desktop over it whose message boxes are recorded and answered.
#pragma once

#include "platform/linux/wine_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/settings.h"
#include "platform/fake/fake_shell_windows.h"
#include "platform/testing/temp_machine.h"
#include "signatures/fingerprint.h"
#include "ui/desktop.h"

namespace zefo::ui {

class RecordingSound : public Sound {
 public:
  void PlayWaveAsync(const std::string& host_path) override { played.push_back(host_path); }
  std::vector<std::string> played;
};

class TestDesktop {
 public:
  static constexpr const char* kAppFolder = "C:\\zefo";

  // database_text: the database's decoded text; empty: a one-record database naming the
  // test file C:\scan\bad.bin (written too).
  explicit TestDesktop(const std::string& database_text = "") : files_(&machine_.fs()) {
    machine_.Put("scan/bad.bin", BadBytes());
    std::string db = database_text;
    if (db.empty()) {
      const int32_t h = OpenFileForRead(files_, "C:\\scan\\bad.bin");
      db = "XXXXXXXX24-01-2015X\rX" + SampleFingerprint(files_, h) + ":Test.Bad\r";
      CloseFile(files_, h);
    }
    machine_.Put("zefo/VirDb/db1.dbC", db);
    SaveSettings(files_, std::string(kAppFolder) + "\\Setting.ini", Settings());
  }

  static std::string BadBytes() { return std::string(700, 'z') + " a harmless test file"; }

  TempMachine& machine() { return machine_; }
  FileAccess& files() { return files_; }

  // Makes the desktop; scan_folder answers the Custom Scan's folder dialog.
  Desktop& Make(std::string scan_folder = "C:\\scan", CivilDate today = {2026, 3, 1}) {
    DesktopOptions o;
    o.fs = &machine_.fs();
    o.app_folder = kAppFolder;
    o.today = [today] { return today; };
    o.pick_scan_folder = [this, scan_folder] {
      if (on_pick) on_pick();
      return scan_folder;
    };
    o.pick_restore_folder = [] { return std::string(); };
    o.sound = &sound_;
    o.shell_windows = shell.factory();
    o.registry = &registry_;
    o.has_file_manager = [this] { return has_file_manager; };
    o.restart_file_manager = [this] { ++file_manager_restarts; };
    o.service_socket = service_socket;
    o.history_path = history_path;
    o.cache_path = cache_path;
    o.schedules = schedules;
    desktop_ = std::make_unique<Desktop>(o);
    desktop_->tray().SetAvailableForTest(tray_available);
    desktop_->messages().before_show = [this](QMessageBox& box) {
      shown.push_back(box.windowTitle().toStdString() + ": " + box.text().toStdString());
      if (!answers.empty()) {
        box.setDefaultButton(answers.front());
        answers.pop_front();
      }
      return true;
    };
    return *desktop_;
  }
  Desktop& desktop() { return *desktop_; }
  void Destroy() { desktop_.reset(); }

  // Runs the event loop until done() holds or the time is up; true when it held.
  template <typename F>
  static bool RunUntil(F done, int timeout_ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > timeout_ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  // Waits for the scan that runs to end.
  bool WaitForScan() {
    return RunUntil([this] { return !desktop_->worker().busy() && !desktop_->program().scanner().running(); });
  }

  // Runs inside the Custom Scan's folder dialog, on the scan's thread: the scan is running
  // and waits meanwhile.
  std::function<void()> on_pick;
  bool has_file_manager = true;  // a file manager on the session bus
  std::vector<std::string> shown;                       // "title: text" of every message box
  std::deque<QMessageBox::StandardButton> answers;      // answers, in order; then the first button
  RecordingSound sound_;
  FakeShell shell;  // the file manager's windows
  int file_manager_restarts = 0;
  std::string service_socket;  // a scan service whose on-access detections are shown
  std::string history_path, cache_path;  // host paths; empty: none is kept
  ScheduleHooks schedules;               // the Setting page's scheduled scans
  bool tray_available = false;           // whether the desktop has a tray
  WineRegistry& registry() { return registry_; }

 private:
  TempMachine machine_;
  FileAccess files_;
  WineRegistry registry_{machine_.prefix(), [](const std::string&) { return false; }};
  std::unique_ptr<Desktop> desktop_;
};

}  // namespace zefo::ui
