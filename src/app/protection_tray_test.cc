/*
 * Drives ProtectionTray against a recording desktop tray and a fake file system. Every environment
 * callback appends a label to done_, so the tests can check which callbacks ran and in what order.
 */
#include "app/protection_tray.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

class ProtectionTrayTest : public ::testing::Test {
 protected:
  ProtectionTrayTest() {
    ProtectionTrayEnvironment e;
    e.fs = &fs_;
    e.list_detection = [this](const DetectionRecord& row) { rows_.push_back(row); };
    // did makes a callback that records a fixed label; each label passed is a string literal, so
    // the kept pointer stays valid.
    const auto did = [this](const char* what) { return [this, what] { done_.push_back(what); }; };
    e.show_main_window = did("main window");
    e.show_about = did("about");
    e.show_protection_window = did("protection window");
    e.switch_protection = [this](bool checked) { done_.push_back(checked ? "switch from on" : "switch from off"); };
    e.run_on_startup = [this](bool checked) { done_.push_back(checked ? "startup from on" : "startup from off"); };
    e.exit = did("exit");
    e.windows_changed = did("changed");
    tray_ = std::make_unique<ProtectionTray>(&ui_, e);
  }

  FakeFileSystem fs_;
  RecordingProtectionUi ui_;
  std::vector<DetectionRecord> rows_;
  std::vector<std::string> done_;
  std::unique_ptr<ProtectionTray> tray_;
};

TEST_F(ProtectionTrayTest, TheMenuActsOnTheMarksTheUserSaw) {
  // mnEP is checked and mnROS not yet, so the first two clicks report "from on" and "from off";
  // after mnROS is checked, the third reports "from on".
  tray_->SetMenuChecked("mnEP", true);
  tray_->ClickMenu(TrayCommand::kEnableProtection);
  tray_->ClickMenu(TrayCommand::kRunOnStartUp);
  tray_->SetMenuChecked("mnROS", true);
  tray_->ClickMenu(TrayCommand::kRunOnStartUp);
  // Open and About each add "changed"; the double-click only shows the main window.
  tray_->ClickMenu(TrayCommand::kOpen);
  tray_->ClickMenu(TrayCommand::kAbout);
  tray_->DoubleClick();
  tray_->ClickMenu(TrayCommand::kExit);
  EXPECT_EQ(done_, (std::vector<std::string>{"switch from on", "startup from off", "startup from on", "main window",
                                              "changed", "about", "changed", "main window", "exit"}));
  EXPECT_TRUE(ui_.tray.view().mnEP) << "the desktop's tray got the marks too";
}

TEST_F(ProtectionTrayTest, TheServicesProtectionKeepsEnableProtectionChecked) {
  const struct {
    bool switch_on;
    bool mark_after_service_stops;
  } cases[] = {{false, false}, {true, true}};
  // Both rounds share the fixture, so the second starts with on-access off and mnEP as the first
  // round left it.
  for (const auto& c : cases) {
    tray_->protection_active() = c.switch_on;
    tray_->SetOnAccessActive(true);
    EXPECT_TRUE(tray_->marks().mnEP);
    tray_->SetMenuChecked("mnEP", false);  // the settings applied with the switch off
    // SettingsApplied puts mnEP back because on-access still runs.
    tray_->SettingsApplied();
    EXPECT_TRUE(tray_->marks().mnEP) << "still shown while the service protects";
    // Stopping on-access clears mnEP only when the switch is off; with the switch on, the mark
    // stays checked.
    tray_->SetOnAccessActive(false);
    EXPECT_EQ(tray_->marks().mnEP, c.mark_after_service_stops) << c.switch_on;
    EXPECT_FALSE(tray_->on_access_active());
    // With on-access off, SettingsApplied leaves the mark alone.
    tray_->SettingsApplied();
    EXPECT_EQ(tray_->marks().mnEP, c.mark_after_service_stops);
  }
}

TEST_F(ProtectionTrayTest, IconsAndAFileTheServiceFound) {
  tray_->AddProgramIcon();
  tray_->AddIconAfterMinimise();
  EXPECT_EQ(ui_.calls, (std::vector<std::string>{"add: zefoRT-Protection, ZEFO Antivirus Plus v2.3", "remove",
                                                 "add: zefoRT-Protection, ZEFO Antivirus Plus 2015 v2.3"}));
  // A five-byte file gives the size "5".
  fs_.PutFile("C:\\t\\bad.bin", "12345");
  tray_->OnAccessDetected("C:\\t\\bad.bin", "Test.Bad", true);  // the fake's host paths are its machine paths
  // The open fails for this path, so the row keeps the host path and a size of "0".
  tray_->OnAccessDetected("/not/on/the/machine", "Test.Gone", false);
  ASSERT_EQ(rows_.size(), 2u);
  EXPECT_EQ(rows_[0].size, "5");
  EXPECT_EQ(rows_[1].path, "/not/on/the/machine");
  EXPECT_EQ(rows_[1].size, "0");
  EXPECT_TRUE(ui_.Saw("balloon: ZEFO - Real Time Protection -: Test.Bad blocked: C:\\t\\bad.bin"));
  EXPECT_TRUE(ui_.Saw("balloon: ZEFO - Real Time Protection -: Test.Gone found: /not/on/the/machine"));
  // Rows go to rows_, so done_ holds only "protection window" and "changed" for each find.
  EXPECT_EQ(done_, (std::vector<std::string>{"protection window", "changed", "protection window", "changed"}));
}

}  // namespace
}  // namespace zefo
