/*
 * Calls RemovableDiskTick over a fake file system, adding and removing drives between ticks, and
 * counts balloons, pending targets and main-window shows.
 */
#include "protect/removable_disks.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

struct Ticks {
  FakeFileSystem fs;
  RemovableDiskPoll poll{&fs};
  bool timer = true, running = false, context_menu = false;
  std::vector<std::string> balloons, targets;
  int shown = 0;
  // Each Tick builds a fresh environment from the current flags, so a changed flag takes effect on
  // the next tick, while timer carries over between ticks.
  std::string Tick() {
    RemovableTickEnvironment env;
    env.scan_running = [this] { return running; };
    env.context_menu_mode = context_menu;
    env.balloon = [this](const std::string& t, const std::string& x) { balloons.push_back(t + ": " + x); };
    env.set_pending_target = [this](const std::string& r) { targets.push_back(r); };
    env.show_main_window = [this] { ++shown; };
    return RemovableDiskTick(poll, &timer, env);
  }
};

TEST(RemovableDisks, NewStickIsAnnouncedAndBecomesThePendingTarget) {
  Ticks t;
  // No removable drive exists yet, so the last letter seen stays 0.
  EXPECT_EQ(t.Tick(), "");
  t.fs.AddDrive('E', DriveType::kRemovable);
  EXPECT_EQ(t.Tick(), "E:\\");
  EXPECT_EQ(t.balloons, std::vector<std::string>{"Information: New Removeable Disk Detected"});
  EXPECT_EQ(t.targets, std::vector<std::string>{"E:\\"});
  EXPECT_EQ(t.shown, 1);
  // E: is not above the last letter seen, which is E:.
  EXPECT_EQ(t.Tick(), "") << "seen already";
}

TEST(RemovableDisks, DrivesPresentAtStartAreReportedOneATickLowestFirst) {
  Ticks t;
  t.fs.AddDrive('E', DriveType::kRemovable);
  t.fs.AddDrive('F', DriveType::kRemovable);
  EXPECT_EQ(t.Tick(), "E:\\");
  EXPECT_EQ(t.Tick(), "F:\\");
  EXPECT_EQ(t.Tick(), "");
}

TEST(RemovableDisks, ALowerLetterIsNotNewUntilTheHigherOneIsGone) {
  Ticks t;
  t.fs.AddDrive('F', DriveType::kRemovable);
  EXPECT_EQ(t.Tick(), "F:\\");
  t.fs.AddDrive('E', DriveType::kRemovable);
  // E: is below F:, so it is not new, and F: stays the last letter seen.
  EXPECT_EQ(t.Tick(), "");
  t.fs.RemoveDrive('F');
  // With F: gone, the highest removable letter, E:, becomes the last letter seen.
  EXPECT_EQ(t.Tick(), "") << "the poll now remembers E:";
  t.fs.AddDrive('G', DriveType::kRemovable);
  // G: is above E:, so it counts as new.
  EXPECT_EQ(t.Tick(), "G:\\");
}

TEST(RemovableDisks, LettersVToZAreNeverLookedAt) {
  Ticks t;
  for (char c : {'V', 'W', 'Z'}) t.fs.AddDrive(c, DriveType::kRemovable);
  EXPECT_EQ(t.Tick(), "");
  // The loop ends at U, so no removable letter is found and the last letter seen stays 0.
  EXPECT_EQ(t.poll.last_letter(), 0);
}

TEST(RemovableDisks, TimerSwitchesItselfOffDuringAScanAndInTheContextMenuStart) {
  for (int mode = 0; mode < 2; ++mode) {
    Ticks t;
    t.fs.AddDrive('E', DriveType::kRemovable);
    (mode == 0 ? t.running : t.context_menu) = true;
    EXPECT_EQ(t.Tick(), "");
    EXPECT_FALSE(t.timer);
    t.running = t.context_menu = false;
    // The timer stays false, so the tick returns at once although E: is still new.
    EXPECT_EQ(t.Tick(), "") << "off until the settings are applied again";
  }
}

}  // namespace
}  // namespace zefo
