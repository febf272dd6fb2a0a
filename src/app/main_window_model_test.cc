/*
 * Checks the main window's model without a window: the update reminder's date rule, the tool and
 * about pages' paging with the hooks each tool page runs, the close decisions under scripted
 * answers, and the mouse-over looks. Each test clicks through the model's methods and reads the
 * result back through view().
 */
#include "app/main_window_model.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"

namespace zefo {
namespace {

// The reminder needs day 13 or later outside January; the 2014 case on the 20th shows that day and
// month alone do not make it due.
TEST(UpdateReminder, ShowsFromTheThirteenthOutsideJanuary) {
  struct Case {
    CivilDate date;
    bool due;
  } cases[] = {
      {{2026, 3, 12}, false}, {{2026, 3, 13}, true}, {{2026, 1, 20}, false},
      {{2026, 12, 31}, true}, {{2014, 5, 20}, false}, {{2026, 2, 13}, true},
  };
  for (const Case& c : cases) {
    // The date is streamed after the check so a failing case names itself.
    EXPECT_EQ(UpdateReminderDue(c.date), c.due) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

// The hooks record their names, so the expected list traces the pages. Opening runs processes and
// drives. Reaching page 1 runs drives, page 2 startup and page 3 tweaks, on every arrival, by Back
// too. Next on the last page runs nothing.
TEST(MainWindowModel, ToolsPageAlwaysOpensOnProcessManager) {
  std::vector<std::string> calls;
  ToolPageHooks hooks;
  hooks.fill_processes = [&] { calls.push_back("processes"); };
  hooks.rebuild_drive_list = [&] { calls.push_back("drives"); };
  hooks.fill_startup_list = [&] { calls.push_back("startup"); };
  hooks.read_tweaks = [&] { calls.push_back("tweaks"); };
  MainWindowModel w(hooks);
  w.OpenTools();
  EXPECT_EQ(calls, (std::vector<std::string>{"processes", "drives"}));
  w.ClickBackTool();  // nothing before the first page
  EXPECT_EQ(w.view().x_tool_index_pic, 0);
  // Index 0 is unused: the loop starts on page 1, the first page Next reaches.
  const char* titles[] = {"", "ZF-lock ", "Set Attribute", "Registry Tweaker"};
  for (int i = 1; i < kToolPageCount; ++i) {
    w.ClickNextTool();
    EXPECT_EQ(w.view().x_tool_index_pic, i);
    EXPECT_EQ(w.view().lTool.text, titles[i]);
  }
  EXPECT_FALSE(w.view().cNextM1.enabled);
  EXPECT_TRUE(w.view().cBackM1.enabled);
  w.ClickNextTool();
  EXPECT_EQ(w.view().x_tool_index_pic, 3);
  w.ClickBackTool();
  EXPECT_EQ(w.view().lTool.text, "Set Attribute");
  w.ClickBackTool();
  EXPECT_EQ(w.view().lTool.text, "ZF-Lock");
  EXPECT_EQ(calls, (std::vector<std::string>{"processes", "drives", "drives", "startup", "tweaks", "startup", "drives"}));

  w.ClickNextTool();
  w.ClickNextTool();  // left on the registry tweaker
  // Reopening from the last page always lands on page 0 with Back disabled.
  w.OpenTools();
  EXPECT_EQ(w.view().x_tool_index_pic, 0);
  EXPECT_EQ(w.view().lTool.text, "Process Manager");
  EXPECT_FALSE(w.view().cBackM1.enabled);
  w.ClickNextTool();
  EXPECT_EQ(w.view().lTool.text, "ZF-lock ");
}

TEST(MainWindowModel, AboutPageAlwaysOpensOnItsFirstSubPage) {
  MainWindowModel w;
  w.OpenAbout();
  EXPECT_EQ(w.view().x_about_index_pic, 0);
  EXPECT_EQ(w.view().lAbout.text, "Members ZEFO Antivirus Plus");
  w.ClickForwardAbout();
  EXPECT_EQ(w.view().lAbout.text, "Credit's for Following Commponent");
  EXPECT_TRUE(w.view().cBackAbout.enabled && w.view().cForwardAbout.enabled);
  // Two Forward clicks from sub-page 1 still leave index 2, the last.
  w.ClickForwardAbout();
  w.ClickForwardAbout();
  EXPECT_EQ(w.view().x_about_index_pic, 2);
  EXPECT_EQ(w.view().lAbout.text, "ZEFO Antivirus Plus Information");
  EXPECT_FALSE(w.view().cForwardAbout.enabled);
  w.OpenAbout();
  EXPECT_EQ(w.view().x_about_index_pic, 0);
  EXPECT_FALSE(w.view().cBackAbout.enabled);
}

// A running scan always asks. Outside the context-menu mode, Yes only stops the scan and the
// window stays open. In that mode, Yes exits without calling the stop callback. With no scan
// nothing is asked: Hide, or Exit in the context-menu mode.
TEST(MainWindowModel, CloseRules) {
  struct Case {
    bool running, context_menu;
    MessageAnswer answer;
    CloseOutcome outcome;
    bool stopped;
    const char* asked;
  } cases[] = {
      {true, false, MessageAnswer::kYes, CloseOutcome::kStayOpen, true,
       "Warning !: Scanning is in progress.\r\nDo you want to stop Scanning ?"},
      {true, false, MessageAnswer::kNo, CloseOutcome::kStayOpen, false,
       "Warning !: Scanning is in progress.\r\nDo you want to stop Scanning ?"},
      {true, true, MessageAnswer::kYes, CloseOutcome::kExit, false,
       "Warning !: Scanning is in progress.\r\nAre you sure want to exit ?"},
      {true, true, MessageAnswer::kNo, CloseOutcome::kStayOpen, false,
       "Warning !: Scanning is in progress.\r\nAre you sure want to exit ?"},
      {false, false, MessageAnswer::kYes, CloseOutcome::kHide, false, nullptr},
      {false, true, MessageAnswer::kYes, CloseOutcome::kExit, false, nullptr},
  };
  for (const Case& c : cases) {
    // One scripted answer per case; shown collects every text asked, so the cases without a
    // question check that it stays empty.
    ScriptedMessages m;
    m.answers.push_back(c.answer);
    bool stopped = false;
    EXPECT_EQ(MainWindowModel::RequestClose(c.running, c.context_menu, m, [&] { stopped = true; }), c.outcome);
    EXPECT_EQ(stopped, c.stopped);
    if (c.asked) {
      EXPECT_EQ(m.shown, std::vector<std::string>{c.asked});
    } else {
      EXPECT_TRUE(m.shown.empty());
    }
  }
}

TEST(MainWindowModel, MouseOverLooks) {
  MainWindowModel w;
  // Hovering Setting hides only its own normal picture, the third of five.
  w.HoverMenuButton(MenuButton::kSetting);
  EXPECT_EQ(w.view().normal_shown, (std::array<bool, 5>{true, true, false, true, true}));
  w.HoverHeaderLink(true);
  w.HoverMinimiseNormal();
  EXPECT_TRUE(w.view().label9_underlined);
  EXPECT_FALSE(w.view().picture1);
  // Hovering the background undoes every hover above.
  w.HoverBackground();
  EXPECT_EQ(w.view().normal_shown, (std::array<bool, 5>{true, true, true, true, true}));
  EXPECT_TRUE(w.view().picture1 && w.view().picture2 && !w.view().label9_underlined);
}

}  // namespace
}  // namespace zefo
