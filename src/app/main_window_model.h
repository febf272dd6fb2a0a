// The main window's own state: which of the six pages is seen, the Tools page's four
// sub-pages and the About page's three, the mouse-over looks of the left menu and the
// header, the update reminder, and what a close request does. The pages' contents are
// their own models (scanner page, Setting page, quarantine page, result lists).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/message_sink.h"
#include "scan/page_controls.h"

namespace zefo {

enum class Page { kHome, kScanner, kSetting, kTools, kQuarantine, kAbout };
constexpr int kToolPageCount = 4;   // process manager, disk lock, attributes, registry tweaker
constexpr int kAboutPageCount = 3;  // members, credits, information

// A calendar day.
struct CivilDate {
  int year = 2015, month = 1, day = 1;
};

// Whether the update reminder shows on a day: days 13 to 31 of February to December, from
// 2015 on (three separate tests; never in January, never on days 1 to 12).
bool UpdateReminderDue(const CivilDate& d);

// The left menu's five buttons, in order.
enum class MenuButton { kHome, kScanner, kSetting, kTool, kAbout };
constexpr int kMenuButtonCount = 5;

struct MainWindowView {
  Page page = Page::kHome;
  int x_tool_index_pic = 0;  // the visible tool page
  Label lTool{"Process Manager"};
  Button cBackM1{"", false};
  Button cNextM1{""};
  int x_about_index_pic = 0;  // the visible About sub-page
  Label lAbout{"Members ZEFO Antivirus Plus"};
  Button cBackAbout{"", false};
  Button cForwardAbout{""};
  // Mouse-over looks: a normal picture shown hides the highlighted twin below it.
  std::array<bool, kMenuButtonCount> normal_shown{true, true, true, true, true};
  bool picture1 = true;  // normal look of minimise (cMinSys below it)
  bool picture2 = true;  // normal look of close (cCloseSys below it)
  bool label9_underlined = false;   // "Quarantine"
  bool label34_underlined = false;  // "About ZEFO"
  bool minimised = false;
  bool shown = false;
};

// What happens on the tool pages as they are reached (the tool models plug in here).
struct ToolPageHooks {
  std::function<void()> fill_processes;       // lvProcess
  std::function<void()> rebuild_drive_list;   // lvDlock emptied, BuildDriveList
  std::function<void()> fill_startup_list;    // lvStartup
  std::function<void()> read_tweaks;          // the registry tweaker's values
};

// The answer to a request to close the main window.
enum class CloseOutcome {
  kStayOpen,  // a scan runs (and was stopped or not), or the user said No
  kHide,      // minimised and hidden: the program stays in the tray
  kMinimise,  // minimised and left on the desktop, which has no tray to keep it in
  kExit,      // the protection window and the main window unload; the program ends
};

class MainWindowModel {
 public:
  explicit MainWindowModel(ToolPageHooks hooks = {}) : hooks_(std::move(hooks)) {}

  const MainWindowView& view() const { return view_; }
  void SetShown(bool shown) { view_.shown = shown; }
  void SetToolIndexPic(int index) { view_.x_tool_index_pic = index; }

  // Shows one page; the scanner, Tools, Quarantine and About pages do their own arrival
  // steps in the application (see OpenTools and OpenAbout for those kept here).
  void ShowPage(Page page) { view_.page = page; }
  // The Tools page: tool page 0 alone, its list filled, the drive list rebuilt.
  void OpenTools();
  void ClickNextTool();  // cNextM1
  void ClickBackTool();  // cBackM1
  // The About page: index set to 1 and a back move, landing on the first sub-page.
  void OpenAbout();
  void ClickForwardAbout();
  void ClickBackAbout();

  // Mouse-over looks.
  void HoverMenuButton(MenuButton b);  // its normal picture hides, the other four show
  // True when a look changed (the window redraws only then).
  bool HoverBackground();
  void HoverMinimiseNormal();  // Picture1: cMinSys shows, Picture2 shows
  void HoverCloseNormal();     // Picture2: cCloseSys shows
  void HoverCloseHighlight();  // cCloseSys: Picture1 shows again
  void HoverHeaderLink(bool quarantine_link);
  // A scan's end gives the Setting and Tools buttons their normal look.
  void RestoreLeftMenu();

  // The window was minimised by cMinSys.
  void Minimise() { view_.minimised = true; }
  void Restore() { view_.minimised = false; }

  // The close rules. scan_running: a scan is in progress; context_menu_mode: the program
  // was started from the file manager's menu. press_stop is what Yes does to a scan that
  // runs outside the context-menu start.
  static CloseOutcome RequestClose(bool scan_running, bool context_menu_mode, MessageSink& messages,
                                   const std::function<void()>& press_stop);

 private:
  void MoveTool(int to, const char* title);
  void MoveAbout(int to);

  ToolPageHooks hooks_;
  MainWindowView view_;
};

}  // namespace zefo
