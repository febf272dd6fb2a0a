/*
 * Keeps the main window's page state in one MainWindowView. The Tools and About steppers check
 * their bounds and then call MoveTool or MoveAbout, which set the index, the title and both arrow
 * buttons together. RequestClose is static and touches no view state.
 */
#include "app/main_window_model.h"

namespace zefo {
namespace {

// Empty hooks are skipped, since calling an empty std::function throws std::bad_function_call.
void Call(const std::function<void()>& f) {
  if (f) f();
}

// Indexed by the About sub-page, so it needs one title for each of the kAboutPageCount pages.
constexpr const char* kAboutTitles[kAboutPageCount] = {
    "Members ZEFO Antivirus Plus", "Credit's for Following Commponent", "ZEFO Antivirus Plus Information"};

}  // namespace

// Each part is tested on its own, so 2016-01-20 fails on the month and 2020-12-05 fails on the
// day.
bool UpdateReminderDue(const CivilDate& d) { return d.day >= 13 && d.month >= 2 && d.year >= 2015; }

void MainWindowModel::OpenTools() {
  view_.page = Page::kTools;
  Call(hooks_.fill_processes);
  view_.x_tool_index_pic = 0;
  Call(hooks_.rebuild_drive_list);
  view_.cBackM1.enabled = false;
  view_.cNextM1.enabled = true;
  view_.lTool.text = "Process Manager";
}

// For example, moving to page 3 enables back and disables next, and moving to page 0 does the
// reverse. An index outside 0 to 3 fires no hook.
void MainWindowModel::MoveTool(int to, const char* title) {
  view_.x_tool_index_pic = to;
  view_.lTool.text = title;
  view_.cBackM1.enabled = to > 0;
  view_.cNextM1.enabled = to < kToolPageCount - 1;
  switch (to) {
    case 0: Call(hooks_.fill_processes); break;
    case 1: Call(hooks_.rebuild_drive_list); break;
    case 2: Call(hooks_.fill_startup_list); break;
    case 3: Call(hooks_.read_tweaks); break;
  }
}

void MainWindowModel::ClickNextTool() {
  // These titles differ from ClickBackTool's, so page 1 reads "ZF-lock " when reached going
  // forward and "ZF-Lock" when reached going back.
  static constexpr const char* kTitles[kToolPageCount] = {"", "ZF-lock ", "Set Attribute", "Registry Tweaker"};
  const int to = view_.x_tool_index_pic + 1;
  if (to > kToolPageCount - 1) return;
  MoveTool(to, kTitles[to]);
}

void MainWindowModel::ClickBackTool() {
  static constexpr const char* kTitles[kToolPageCount] = {"Process Manager", "ZF-Lock", "Set Attribute", ""};
  const int to = view_.x_tool_index_pic - 1;
  if (to < 0) return;
  MoveTool(to, kTitles[to]);
}

void MainWindowModel::MoveAbout(int to) {
  view_.x_about_index_pic = to;
  view_.lAbout.text = kAboutTitles[to];
  view_.cBackAbout.enabled = to > 0;
  view_.cForwardAbout.enabled = to < kAboutPageCount - 1;
}

// Setting 1 and stepping back lands on sub-page 0 through MoveAbout, so the title and buttons are
// set as on any other move.
void MainWindowModel::OpenAbout() {
  view_.page = Page::kAbout;
  view_.x_about_index_pic = 1;
  ClickBackAbout();
}

void MainWindowModel::ClickForwardAbout() {
  if (view_.x_about_index_pic + 1 <= kAboutPageCount - 1) MoveAbout(view_.x_about_index_pic + 1);
}

void MainWindowModel::ClickBackAbout() {
  if (view_.x_about_index_pic - 1 >= 0) MoveAbout(view_.x_about_index_pic - 1);
}

void MainWindowModel::HoverMenuButton(MenuButton b) {
  for (int i = 0; i < kMenuButtonCount; ++i) view_.normal_shown[i] = i != static_cast<int>(b);
}

bool MainWindowModel::HoverBackground() {
  // The copy taken before the reset lets it report a change: after HoverMenuButton the first call
  // returns true, and a second call returns false.
  const MainWindowView before = view_;
  view_.normal_shown.fill(true);
  view_.picture1 = view_.picture2 = true;
  view_.label9_underlined = view_.label34_underlined = false;
  return view_.normal_shown != before.normal_shown || view_.picture1 != before.picture1 ||
         view_.picture2 != before.picture2 || view_.label9_underlined != before.label9_underlined ||
         view_.label34_underlined != before.label34_underlined;
}

void MainWindowModel::HoverMinimiseNormal() {
  view_.picture1 = false;
  view_.picture2 = true;
}

void MainWindowModel::HoverCloseNormal() { view_.picture2 = false; }

void MainWindowModel::HoverCloseHighlight() { view_.picture1 = true; }

void MainWindowModel::HoverHeaderLink(bool quarantine_link) {
  (quarantine_link ? view_.label9_underlined : view_.label34_underlined) = true;
}

void MainWindowModel::RestoreLeftMenu() {
  view_.normal_shown[static_cast<int>(MenuButton::kSetting)] = true;
  view_.normal_shown[static_cast<int>(MenuButton::kTool)] = true;
}

CloseOutcome MainWindowModel::RequestClose(bool scan_running, bool context_menu_mode, MessageSink& messages,
                                           const std::function<void()>& press_stop) {
  // Only a running scan asks the user. Outside a context-menu start, Yes runs press_stop, yet the
  // window stays open either way.
  if (scan_running) {
    if (!context_menu_mode) {
      if (messages.Show("Scanning is in progress.\r\nDo you want to stop Scanning ?", "Warning !",
                        MessageIcon::kWarning, MessageButtons::kYesNo) == MessageAnswer::kYes) {
        Call(press_stop);
      }
      return CloseOutcome::kStayOpen;
    }
    if (messages.Show("Scanning is in progress.\r\nAre you sure want to exit ?", "Warning !", MessageIcon::kWarning,
                      MessageButtons::kYesNo) != MessageAnswer::kYes) {
      return CloseOutcome::kStayOpen;
    }
    return CloseOutcome::kExit;
  }
  // With no scan running, a context-menu start exits and a normal start hides the window to the
  // tray.
  return context_menu_mode ? CloseOutcome::kExit : CloseOutcome::kHide;
}

}  // namespace zefo
