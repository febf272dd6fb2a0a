/*
 * Tests scheduled-scan units against a FakeFileSystem. Units are written under the smallest free
 * id and listed back from their folder. Removal takes the timers.target.wants link with them. A
 * failed rename into place leaves nothing half written, and a folder the machine does not show has
 * no schedules.
 */
#include "history/schedules.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

// A path as the fake file system shows the host's unit folder, with backslashes; units and links
// below it are joined with "\\".
constexpr char kUnits[] = "C:\\home\\ann\\.config\\systemd\\user";

// EXPECT_TRUE reports a bad parse but still returns s, so one broken input fails its test without
// stopping the others.
Schedule Make(const std::string& every, const std::string& time, const std::string& target) {
  Schedule s;
  std::string error;
  EXPECT_TRUE(ParseSchedule(every, time, target, &s, &error)) << error;
  return s;
}

// Sorted, so the expected lists below do not depend on the order in which ListFolder returns
// entries.
std::vector<std::string> Names(FakeFileSystem& fs, const std::string& folder) {
  std::vector<FindData> entries;
  fs.ListFolder(folder, &entries);
  std::vector<std::string> names;
  for (const FindData& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SchedulesTest, UnitsAreWrittenListedAndRemovedThroughTheFileSystem) {
  FakeFileSystem fs;
  const ScheduleCommand command{"/usr/bin/zefo-cli", {"--app-folder=/opt/zefo"}};
  Schedule daily = Make("daily", "02:30", "quick"), weekly = Make("weekly:Sun", "23:05", "/home/ann/Downloads");
  std::string error;
  // The folder does not exist yet, so this first write must create it and the folders above it.
  ASSERT_TRUE(WriteSchedule(fs, kUnits, &daily, command, &error)) << error;  // the folders made
  ASSERT_TRUE(WriteSchedule(fs, kUnits, &weekly, command, &error)) << error;
  // Ids start at 1 and each write takes the smallest free one: 1, then 2.
  EXPECT_EQ(daily.id, 1);
  EXPECT_EQ(weekly.id, 2);
  std::string timer, service;
  ASSERT_TRUE(fs.GetFile(std::string(kUnits) + "\\zefo-scan-2.timer", &timer));
  ASSERT_TRUE(fs.GetFile(std::string(kUnits) + "\\zefo-scan-2.service", &service));
  EXPECT_EQ(timer, TimerUnitText(weekly));
  EXPECT_EQ(service, ServiceUnitText(weekly, command));
  EXPECT_EQ(Names(fs, kUnits), (std::vector<std::string>{"zefo-scan-1.service", "zefo-scan-1.timer",
                                                         "zefo-scan-2.service", "zefo-scan-2.timer"}));

  // What is not a timer of ours is not a schedule.
  fs.PutFile(std::string(kUnits) + "\\zefo-scan-7.timer", "[Unit]\nDescription=someone else's\n");
  // A folder whose name looks like a timer, and (next line) a timer whose id has a leading zero,
  // must not be listed either, even with our own text.
  fs.PutFolder(std::string(kUnits) + "\\zefo-scan-8.timer");
  fs.PutFile(std::string(kUnits) + "\\zefo-scan-09.timer", TimerUnitText(daily));
  const std::vector<Schedule> listed = ListSchedules(fs, kUnits);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, 1);
  EXPECT_EQ(listed[0].every, "daily");
  EXPECT_EQ(listed[0].target, "quick");
  EXPECT_EQ(listed[1].id, 2);
  EXPECT_EQ(listed[1].every, "weekly:Sun");
  EXPECT_EQ(listed[1].time, "23:05");
  EXPECT_EQ(listed[1].target, "/home/ann/Downloads");

  // Stands in for the enable link; RemoveSchedule must delete it too, leaving the wants folder
  // empty.
  fs.PutFile(std::string(kUnits) + "\\timers.target.wants\\zefo-scan-1.timer", "link");
  EXPECT_TRUE(RemoveSchedule(fs, kUnits, 1));
  // The second removal finds no units of id 1 and reports false.
  EXPECT_FALSE(RemoveSchedule(fs, kUnits, 1));
  EXPECT_TRUE(Names(fs, std::string(kUnits) + "\\timers.target.wants").empty());
  ASSERT_EQ(ListSchedules(fs, kUnits).size(), 1u);
  // The smallest free id is taken again.
  Schedule again = Make("daily", "04:00", "full");
  ASSERT_TRUE(WriteSchedule(fs, kUnits, &again, command, &error));
  EXPECT_EQ(again.id, 1);
}

TEST(SchedulesTest, AUnitThatCannotBeRenamedIntoPlaceLeavesNoHalfSchedule) {
  FakeFileSystem fs;
  const ScheduleCommand command{"/usr/bin/zefo-cli", {}};
  Schedule first = Make("daily", "02:30", "quick");
  std::string error;
  ASSERT_TRUE(WriteSchedule(fs, kUnits, &first, command, &error));
  const std::string before = TimerUnitText(first);
  // Fails every move onto or from a path ending in ".timer", so the timer of the second schedule
  // cannot be renamed into place after its service may already exist.
  fs.fail_hook = [](const std::string& op, const std::string& path) {
    return op == "move" && path.size() > 6 && path.compare(path.size() - 6, 6, ".timer") == 0;
  };
  Schedule second = Make("weekly:Mon", "08:00", "full");
  EXPECT_FALSE(WriteSchedule(fs, kUnits, &second, command, &error));
  EXPECT_NE(error.find("the units cannot be written to"), std::string::npos);
  // Neither the second's service unit nor a temporary file stays; the first is as it was.
  EXPECT_EQ(Names(fs, kUnits), (std::vector<std::string>{"zefo-scan-1.service", "zefo-scan-1.timer"}));
  std::string timer;
  ASSERT_TRUE(fs.GetFile(std::string(kUnits) + "\\zefo-scan-1.timer", &timer));
  EXPECT_EQ(timer, before);
  // Cleared so the listing below runs without injected failures.
  fs.fail_hook = nullptr;
  EXPECT_EQ(ListSchedules(fs, kUnits).size(), 1u);
}

TEST(SchedulesTest, AFolderTheMachineDoesNotShowHasNoSchedules) {
  FakeFileSystem fs;
  Schedule s = Make("daily", "02:30", "quick");
  std::string error;
  // An empty folder is what MachineUnitFolder gives when the machine does not show the unit
  // folder; listing, writing and removing must all fail quietly on it.
  EXPECT_TRUE(ListSchedules(fs, "").empty());
  EXPECT_TRUE(ListSchedules(fs, "C:\\nowhere").empty());
  EXPECT_FALSE(WriteSchedule(fs, "", &s, ScheduleCommand{}, &error));
  EXPECT_NE(error.find("is not on the machine"), std::string::npos);
  EXPECT_FALSE(RemoveSchedule(fs, "", 1));
}

}  // namespace
}  // namespace zefo
