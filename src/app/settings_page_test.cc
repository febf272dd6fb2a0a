/*
 * Exercises SettingsPage on a fake file system with recording shell, tray and message sinks. Two
 * atomics serve as the protection switch and the removable-disk timer. Each test starts from a
 * fresh page with the design values "0 0 1 0 0 1 0 0 0".
 */
#include "app/settings_page.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

class SettingsPageTest : public ::testing::Test {
 protected:
  SettingsPageTest()
      : files_(&fs_), page_({&files_, "C:\\app", &messages_, &shell_, &ui_, &protection_, &removable_}) {
    fs_.PutFolder("C:\\app");
  }

  FakeFileSystem fs_;
  FileAccess files_;
  ScriptedMessages messages_;
  RecordingShellIntegration shell_;
  RecordingProtectionUi ui_;
  std::atomic<bool> protection_{false}, removable_{false};
  SettingsPage page_;
};

TEST_F(SettingsPageTest, ProtectionBoxReactsOnHomePageAndInTray) {
  // Box 7 starts at 0, so the click turns it on and its reaction runs.
  page_.ClickBox(7);
  HomeView h = page_.home();
  EXPECT_EQ(h.lbSec, (Label{" Protected", kGreen}));
  EXPECT_EQ(h.label15, (Label{"On", kGreen}));
  EXPECT_TRUE(h.picSec && h.picSec1 && !h.jcbutton9);
  EXPECT_TRUE(ui_.Saw("add: ZEFO Real Time - Protection is ON"));
  EXPECT_TRUE(ui_.Saw("balloon: Protection Active: Your PC is Protect"));
  EXPECT_TRUE(ui_.Saw("notice: Real Time Protection ON"));
  EXPECT_FALSE(protection_) << "the switch follows only ApplySettings";

  page_.ClickBox(7);
  h = page_.home();
  EXPECT_EQ(h.lbSec, (Label{"Not Protected", kDarkRed}));
  EXPECT_EQ(h.label15, (Label{"Off", kDarkRed}));
  EXPECT_TRUE(!h.picSec && !h.picSec1 && h.jcbutton9);
  EXPECT_TRUE(ui_.Saw("balloon: Protection Not Active: Your PC is Not Protect"));
  EXPECT_TRUE(ui_.Saw("notice: Real Time Protection OFF"));
}

TEST_F(SettingsPageTest, HeuristicAndFlashDiskBoxesShowOnOff) {
  // Boxes 3 and 6 start at 1, so these clicks turn them off.
  page_.ClickBox(3);
  page_.ClickBox(6);
  HomeView h = page_.home();
  EXPECT_EQ(h.label6, (Label{"Off", kDarkRed}));
  EXPECT_FALSE(h.picSec4);
  EXPECT_EQ(h.label19, (Label{"Off", kDarkRed}));
  EXPECT_FALSE(h.picSec2);
  page_.ClickBox(3);
  EXPECT_EQ(page_.home().label6, (Label{"On", kGreen}));
  page_.ClickBox(1);  // no reaction
  // Boxes 3, 6 and 1 make no tray calls; only box 7 reaches the tray.
  EXPECT_TRUE(ui_.calls.empty());
}

TEST_F(SettingsPageTest, SaveAndApplyWritesFileFollowsOptionsAndSaysDone) {
  // Boxes 4 and 7 go to 1 and box 6 to 0, so the saved line becomes "0 0 1 1 0 0 1 0 0".
  page_.ClickBox(4);
  page_.ClickBox(7);
  EXPECT_TRUE(shell_.calls.empty()) << "Run on Start-Up waits for Save and Apply";
  page_.ClickBox(6);
  page_.ClickSaveAndApply();
  // Box 4 on gives "run on"; box 5, left off, gives "unregister".
  EXPECT_EQ(shell_.calls, (std::vector<std::string>{"run on", "unregister"}));
  EXPECT_TRUE(protection_);
  EXPECT_FALSE(removable_);
  EXPECT_TRUE(ui_.Saw("mnROS checked"));
  EXPECT_EQ(messages_.shown, (std::vector<std::string>{"Information !: Done !"}));

  SettingsPage again({&files_, "C:\\app", &messages_, &shell_, &ui_, &protection_, &removable_});
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.options().ToText(), "0 0 1 1 0 0 1 0 0");
  // Box 6 changes from its design 1 to 0 during Load, so its reaction draws "Off".
  EXPECT_EQ(again.home().label19.text, "Off");
}

TEST_F(SettingsPageTest, TraySwitchTextsDependOnWhetherTheOptionChangedWithIt) {
  // Switching on first writes "Secured", then box 7 changes from 0 to 1 and its reaction writes "
  // Protected".
  page_.SwitchFromTray(false);  // on, the option changes with it: its reaction's texts win
  EXPECT_EQ(page_.home().lbSec.text, " Protected");
  EXPECT_TRUE(protection_);
  EXPECT_TRUE(page_.options().On(Option::kEnableProtection));
  page_.SwitchFromTray(true);  // off
  EXPECT_EQ(page_.home().lbSec.text, "Not Protected");
  EXPECT_FALSE(protection_);
  int balloons = 0;
  for (const std::string& c : ui_.calls) balloons += c == "balloon: Protection Not Active: Your PC is Not Protect";
  EXPECT_EQ(balloons, 2) << "once by the option, once by the switch";
  // Box 7 is already 0, so SetBox changes nothing and "Not secured" stays.
  page_.SwitchFromTray(true);  // off again while the option is off already
  EXPECT_EQ(page_.home().lbSec, (Label{"Not secured", kDarkRed}));
  page_.SwitchFromTray(false);
  // Unticking runs React, which redraws and calls the tray but leaves the protection switch on.
  page_.ClickBox(7);  // unticked on the page without saving: protection still on
  EXPECT_TRUE(protection_);
  EXPECT_EQ(page_.home().lbSec.text, "Not Protected");
}

TEST_F(SettingsPageTest, TurnOnProtectsAtOnce) {
  // The off look is drawn first, so ClickTurnOn changes box 7 from 0. Both its reaction and its
  // own tray calls run, and the notice is last.
  page_.ShowStatusItems();
  page_.ClickTurnOn();
  const HomeView h = page_.home();
  EXPECT_EQ(h.lbSec, (Label{"Protected", kGreen}));
  EXPECT_FALSE(h.jcbutton9);
  EXPECT_TRUE(protection_) << "without applying the settings";
  EXPECT_EQ(ui_.calls.back(), "notice: Real Time Protection ON");
}

TEST_F(SettingsPageTest, LoadOfMissingFileKeepsDesignValues) {
  // There is no Setting.ini yet, so Load returns false and the design values stay.
  EXPECT_FALSE(page_.Load());
  EXPECT_EQ(page_.options().ToText(), "0 0 1 0 0 1 0 0 0");
}

TEST_F(SettingsPageTest, StatusItemsFollowBoxesWithoutNotices) {
  // Design values: box 7 off, boxes 6 and 3 on; nothing goes to the tray.
  page_.ShowStatusItems();
  HomeView h = page_.home();
  EXPECT_EQ(h.lbSec, (Label{"Not Protected", kDarkRed}));
  EXPECT_TRUE(h.jcbutton9);
  EXPECT_EQ(h.label15.text, "Off");
  EXPECT_EQ(h.label19.text, "On");
  EXPECT_EQ(h.label6.text, "On");
  EXPECT_TRUE(ui_.calls.empty());
}

}  // namespace
}  // namespace zefo

namespace zefo {
namespace {

TEST_F(SettingsPageTest, ExclusionsAreKeptBySaveAndReadByLoad) {
  // The trailing slash is tidied away, giving "/home/ann/vm".
  EXPECT_TRUE(page_.AddExclusion("/home/ann/vm/"));
  EXPECT_TRUE(page_.AddExclusion("iso"));     // what the extension box gives
  EXPECT_TRUE(page_.AddExclusion(".vhd"));
  EXPECT_TRUE(page_.AddExclusion("/home/ann/notes.txt"));
  EXPECT_FALSE(page_.AddExclusion("*.iso"));  // already there
  EXPECT_FALSE(page_.AddExclusion(""));
  EXPECT_FALSE(page_.AddExclusion("relative/path"));
  // Index 3 is the fourth item, "/home/ann/notes.txt"; index 9 is past the end and is ignored.
  page_.RemoveExclusion(3);
  page_.RemoveExclusion(9);  // no such row
  const std::vector<std::string> shown{"/home/ann/vm", "*.iso", "*.vhd"};
  EXPECT_EQ(page_.exclusions(), shown);
  std::string kept;
  EXPECT_FALSE(fs_.GetFile("C:\\app\\Exclusions.txt", &kept)) << "kept only by Save and Apply";
  // Save writes the list one item per line.
  page_.ClickSaveAndApply();
  ASSERT_TRUE(fs_.GetFile("C:\\app\\Exclusions.txt", &kept));
  EXPECT_EQ(kept, "/home/ann/vm\n*.iso\n*.vhd\n");

  SettingsPage again({&files_, "C:\\app", &messages_, &shell_, &ui_, &protection_, &removable_});
  again.Load();
  EXPECT_EQ(again.exclusions(), shown);
}

}  // namespace
}  // namespace zefo
