/*
 * Keeps the live options, the Home page's look and the exclusions under one mutex, and turns box
 * changes into reactions. ClickBox and SetBox run React only when a value changes. React redraws
 * the Home page under the lock, then calls the tray without the lock, for the protection box
 * alone. Save writes Setting.ini and Exclusions.txt, and ApplySettings pushes the options to the
 * shell, the removable-disk timer and the protection switch. Turn On and the tray's menu switch
 * protection at once.
 */
#include "app/settings_page.h"

#include <algorithm>

#include "core/exclusion_list.h"
#include "core/file_helpers.h"

namespace zefo {
namespace {

constexpr const char* kCaptions[kOptionCount] = {
    "Filter by Extention",
    "Filter by Size",
    "Use Heuristic Function for more Accurate Scanning",
    "Run on Start-Up",
    "Enable Context Menu on Explorer",
    "Auto Scan FlashDisk",
    "Enable Protection",
    "Scan ZIP GZIP TAR Archive (Max 5MB)",
    "Scan With ZEFO Antivirus",
};

Label OnOff(bool on) { return on ? Label{"On", kGreen} : Label{"Off", kDarkRed}; }

}  // namespace

// Boxes count from 1, so box 7 reads kCaptions[6], "Enable Protection"; 0 or 10 gives "Check1".
const char* OptionCaption(int box) { return box >= 1 && box <= kOptionCount ? kCaptions[box - 1] : "Check1"; }

Settings SettingsPage::options() const {
  std::lock_guard lock(mu_);
  return settings_;
}

HomeView SettingsPage::home() const {
  std::lock_guard lock(mu_);
  return home_;
}

void SettingsPage::ClickBox(int box) {
  int value;
  {
    std::lock_guard lock(mu_);
    // Only a value of 1 counts as checked, so any other value becomes 1. The lock is dropped
    // before SetBox, which takes it again.
    value = settings_.Get(box) == 1 ? 0 : 1;
  }
  SetBox(box, value);
}

void SettingsPage::SetBox(int box, int value) {
  bool changed;
  {
    std::lock_guard lock(mu_);
    // Set reports a change, so setting a box to its current value runs no reaction.
    changed = settings_.Set(box, value);
  }
  if (changed) React(box);
}

void SettingsPage::ShowOnOff(int box, bool on) {
  // Only the heuristics and removable-disk boxes have Home page items; other boxes draw nothing.
  if (box == static_cast<int>(Option::kUseHeuristics)) {
    home_.label6 = OnOff(on);
    home_.picSec4 = on;
  } else if (box == static_cast<int>(Option::kAutoScanRemovable)) {
    home_.label19 = OnOff(on);
    home_.picSec2 = on;
  }
}

void SettingsPage::ShowProtection(bool on) {
  home_.picSec = on;
  home_.jcbutton9 = !on;
  // The text has a leading space here; ClickTurnOn and HonestHome write "Protected" without it.
  home_.lbSec = on ? Label{" Protected", kGreen} : Label{"Not Protected", kDarkRed};
  home_.picSec1 = on;
  home_.label15 = OnOff(on);
}

void SettingsPage::React(int box) {
  bool on;
  {
    std::lock_guard lock(mu_);
    on = settings_.Get(box) == 1;
    if (box == static_cast<int>(Option::kEnableProtection)) {
      ShowProtection(on);
    } else {
      ShowOnOff(box, on);
    }
  }
  // Only the protection box reaches the tray, and its calls run after the lock is released; the
  // protection switch itself is not touched.
  if (box != static_cast<int>(Option::kEnableProtection) || !env_.protection_ui) return;
  ProtectionUi& ui = *env_.protection_ui;
  ui.SetMenuChecked("mnEP", on);
  if (on) {
    ui.AddTrayIcon("ZEFO Real Time - Protection is ON");
    ui.Balloon("Protection Active", "Your PC is Protect", MessageIcon::kInformation);
    ui.ShowNotice("Real Time Protection ON");
  } else {
    ui.AddTrayIcon("ZEFO Real Time - Protection is OFF");
    ui.Balloon("Protection Not Active", "Your PC is Not Protect", MessageIcon::kError);
    ui.ShowNotice("Real Time Protection OFF");
  }
}

std::vector<std::string> SettingsPage::exclusions() const {
  std::lock_guard lock(mu_);
  return exclusions_;
}

bool SettingsPage::AddExclusion(const std::string& item) {
  std::string given = item;
  // A bare word with no slash, backslash or colon is taken as an extension: "iso" becomes "*.iso"
  // and ".vhd" becomes "*.vhd".
  if (!given.empty() && given[0] != '/' && given[0] != '*' && given.find_first_of("/\\:") == std::string::npos) {
    given = (given[0] == '.' ? "*" : "*.") + given;  // an extension typed in the box
  }
  // Tidied outside the lock. Duplicates are compared after tidying, so "*.iso" after "iso" is
  // refused.
  const std::string tidy = TidyExclusionItem(given);
  std::lock_guard lock(mu_);
  if (tidy.empty() || std::find(exclusions_.begin(), exclusions_.end(), tidy) != exclusions_.end()) return false;
  exclusions_.push_back(tidy);
  return true;
}

void SettingsPage::RemoveExclusion(size_t index) {
  std::lock_guard lock(mu_);
  // An index past the end is ignored.
  if (index < exclusions_.size()) exclusions_.erase(exclusions_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool SettingsPage::Load() {
  {
    std::vector<std::string> items = ReadExclusionItems(*env_.files, env_.app_folder);
    std::lock_guard lock(mu_);
    exclusions_ = std::move(items);
  }
  // LoadSettings fills a copy of the current options. Its callback copies that copy into settings_
  // under the lock, then runs React, which takes the lock itself.
  Settings loaded = options();
  return LoadSettings(*env_.files, settings_path(), &loaded, [this, &loaded](int box) {
    {
      std::lock_guard lock(mu_);
      settings_ = loaded;
    }
    React(box);
  });
}

void SettingsPage::Save() {
  // A save that cannot write keeps the old file; the page says "Done !" in any case.
  SaveSettings(*env_.files, settings_path(), options());
  const std::vector<std::string> items = exclusions();
  // A list never used leaves no file behind.
  if (!items.empty() || FileExists(*env_.files->fs(), ExclusionListPath(env_.app_folder))) {
    WriteExclusionItems(*env_.files, env_.app_folder, items);
  }
}

void SettingsPage::ApplySettings() {
  const Settings s = options();
  const bool run = s.On(Option::kRunAtStartup);
  if (env_.shell) env_.shell->SetRunAtStartup(run);
  SetBox(static_cast<int>(Option::kRunAtStartup), run ? 1 : 0);
  if (env_.protection_ui) env_.protection_ui->SetMenuChecked("mnROS", run);
  if (env_.shell) {
    if (s.On(Option::kExplorerContextScan)) {
      env_.shell->RegisterContextMenu();
    } else {
      env_.shell->UnregisterContextMenu();
    }
  }
  // Box clicks change neither the timer nor the protection switch; both take the options' values
  // here.
  if (env_.removable_timer) *env_.removable_timer = s.On(Option::kAutoScanRemovable);
  const bool protect = s.On(Option::kEnableProtection);
  if (env_.protection_active) *env_.protection_active = protect;
  if (env_.protection_ui) env_.protection_ui->SetMenuChecked("mnEP", protect);
}

void SettingsPage::ClickSaveAndApply() {
  Save();
  ApplySettings();
  if (env_.messages) env_.messages->Show("Done !", "Information !", MessageIcon::kInformation, MessageButtons::kOk);
}

// The shield is set before SetBox. When box 7 was 0, its reaction draws " Protected" and sends the
// tray notices, and the lines below then overwrite the caption with "Protected".
void SettingsPage::ClickTurnOn() {
  {
    std::lock_guard lock(mu_);
    home_.picSec = true;
  }
  SetBox(static_cast<int>(Option::kEnableProtection), 1);
  {
    std::lock_guard lock(mu_);
    home_.lbSec = {"Protected", kGreen};
    home_.picSec1 = true;
    home_.label15 = OnOff(true);
  }
  // The tray gets its mark, tooltip and balloon here even when the reaction already sent them, and
  // the notice comes last.
  ProtectionUi* ui = env_.protection_ui;
  if (ui) ui->SetMenuChecked("mnEP", true);
  if (env_.protection_active) *env_.protection_active = true;
  if (ui) {
    ui->AddTrayIcon("ZEFO Real Time - Protection is ON");
    ui->Balloon("Protection Active", "Your PC is Protect", MessageIcon::kInformation);
  }
  {
    std::lock_guard lock(mu_);
    home_.jcbutton9 = false;
  }
  if (ui) ui->ShowNotice("Real Time Protection ON");
}

void SettingsPage::SwitchFromTray(bool menu_checked) {
  // menu_checked is the mark before the click, so the new state is its opposite.
  const bool on = !menu_checked;
  {
    std::lock_guard lock(mu_);
    home_.jcbutton9 = !on;
    home_.picSec = on;
    // "Secured" and "Not secured" stay only when SetBox below changes nothing; a changed box runs
    // React, whose texts replace them.
    home_.lbSec = on ? Label{"Secured", kGreen} : Label{"Not secured", kDarkRed};
    home_.picSec1 = on;
    home_.label15 = OnOff(on);
  }
  if (env_.protection_active) *env_.protection_active = on;
  ProtectionUi* ui = env_.protection_ui;
  if (ui) ui->SetMenuChecked("mnEP", on);
  SetBox(static_cast<int>(Option::kEnableProtection), on ? 1 : 0);
  if (!ui) return;
  if (on) {
    ui->AddTrayIcon("ZEFO Real Time - Protection is ON");
    ui->Balloon("Protection Active", "Your PC is Protect", MessageIcon::kInformation);
  } else {
    ui->AddTrayIcon("ZEFO Real Time - Protection is OFF");
    ui->Balloon("Protection Not Active", "Your PC is Not Protect", MessageIcon::kError);
  }
}

void SettingsPage::SetRunAtStartupFromTray(bool menu_checked) {
  // Same inversion: the autostart entry and box 4 follow the opposite of the mark the user saw.
  const bool on = !menu_checked;
  if (env_.shell) env_.shell->SetRunAtStartup(on);
  SetBox(static_cast<int>(Option::kRunAtStartup), on ? 1 : 0);
  if (env_.protection_ui) env_.protection_ui->SetMenuChecked("mnROS", on);
}

// Redraws from the boxes under one lock and makes no tray calls.
void SettingsPage::ShowStatusItems() {
  std::lock_guard lock(mu_);
  const bool protect = settings_.On(Option::kEnableProtection);
  ShowProtection(protect);
  ShowOnOff(static_cast<int>(Option::kAutoScanRemovable), settings_.On(Option::kAutoScanRemovable));
  ShowOnOff(static_cast<int>(Option::kUseHeuristics), settings_.On(Option::kUseHeuristics));
}

void SettingsPage::ShowProtectedOnActivate() {
  std::lock_guard lock(mu_);
  // Only the text changes, so the colour stays and " Protected" loses its leading space.
  if (settings_.On(Option::kEnableProtection)) home_.lbSec.text = "Protected";
}

void SettingsPage::ShowDefinitionDate(const std::string& date) {
  std::lock_guard lock(mu_);
  home_.lbl.text = date;
}

// Shows the update icon and button and hides the normal twin; HideUpdateReminder sets the same
// three flags the other way.
void SettingsPage::ShowUpdateReminder() {
  std::lock_guard lock(mu_);
  home_.picture4 = true;
  home_.picwang = false;
  home_.cmdUpdate = true;
}

void SettingsPage::HideUpdateReminder() {
  std::lock_guard lock(mu_);
  home_.picture4 = false;
  home_.picwang = true;
  home_.cmdUpdate = false;
}

}  // namespace zefo
