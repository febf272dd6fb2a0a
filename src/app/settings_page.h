// The Setting page: the nine option boxes (the only live copy of the options while the
// program runs), their click reactions on the Home page and in the tray, "Save and Apply
// Setting", and ApplySettings, which makes the system follow the options.
//
// Thread-safe: the scan reads the options from its worker thread while the window clicks.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop_hooks.h"
#include "app/home_view.h"
#include "core/file_access.h"
#include "core/message_sink.h"
#include "core/settings.h"

namespace zefo {

struct SettingsEnvironment {
  FileAccess* files = nullptr;
  std::string app_folder;  // Setting.ini is here
  MessageSink* messages = nullptr;
  ShellIntegration* shell = nullptr;
  ProtectionUi* protection_ui = nullptr;
  std::atomic<bool>* protection_active = nullptr;  // real-time protection's switch
  std::atomic<bool>* removable_timer = nullptr;    // the removable-disk poll (tmFD) runs
};

// Captions of the boxes 1 to 9 and the headings of the page.
const char* OptionCaption(int box);
constexpr char kScanningHeading[] = "Scanning Setting : ";
constexpr char kApplicationHeading[] = "Application Setting : ";
constexpr char kSaveAndApply[] = "Save and Apply Setting";
constexpr char kExclusionsHeading[] = "Exclusions : ";
// The "Enable Context Menu on Explorer" box is on the page but hidden.
inline bool OptionShown(int box) { return box != static_cast<int>(Option::kContextMenuOption); }

class SettingsPage {
 public:
  explicit SettingsPage(SettingsEnvironment env) : env_(std::move(env)) {}

  Settings options() const;
  HomeView home() const;
  std::string settings_path() const { return env_.app_folder + "\\Setting.ini"; }

  // A click on box n: checked becomes unchecked, anything else checked; then the box's
  // reaction. The options take effect in the system at the next ApplySettings.
  void ClickBox(int box);
  // Sets a box as the program does (a changed value runs the reaction).
  void SetBox(int box, int value);

  // The exclusions list of the page (folders and files as host paths, "*.EXT"), kept in
  // Exclusions.txt by Save. Add takes what the folder and file dialogs and the extension box
  // give (an extension with or without "*."); false for anything else or a duplicate.
  std::vector<std::string> exclusions() const;
  bool AddExclusion(const std::string& item);
  void RemoveExclusion(size_t index);

  // Reads Setting.ini into the boxes (changed boxes react) and the exclusions list; false when
  // Setting.ini is not there.
  bool Load();
  void Save();
  void ApplySettings();
  // "Save and Apply Setting": save, apply, "Done !".
  void ClickSaveAndApply();

  // The Home page's "Turn On": the option ticked (its reaction runs), "Protected", real-time
  // protection on at once, the tray's mark, tooltip and balloon, the notice.
  void ClickTurnOn();
  // The tray's "Enable Protection" (menu_checked: its mark before the click): protection
  // switched at once ("Secured" / "Not secured"), the option following (it reacts when it
  // changes, and its texts replace these).
  void SwitchFromTray(bool menu_checked);
  // The tray's "Run on Start-Up": the autostart entry switched at once, box 4 and the mark.
  void SetRunAtStartupFromTray(bool menu_checked);

  // The Home page's status items in line with the boxes, without notifications.
  void ShowStatusItems();
  // The window became active: with protection enabled the status text is "Protected".
  void ShowProtectedOnActivate();
  // The database's definition date on the Home page.
  void ShowDefinitionDate(const std::string& date);
  // The update reminder's look: the update icon and button shown.
  void ShowUpdateReminder();
  // The load's step: update icon hidden, normal twin shown, "Update" hidden.
  void HideUpdateReminder();

 private:
  void React(int box);  // the click reaction of a box whose value changed; lock not held
  void ShowOnOff(int box, bool on);  // lock held
  void ShowProtection(bool on);       // lock held

  SettingsEnvironment env_;
  mutable std::mutex mu_;
  Settings settings_;
  HomeView home_;
  std::vector<std::string> exclusions_;
};

}  // namespace zefo
