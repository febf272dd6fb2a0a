// Scheduled scans: each one a systemd user timer (Persistent=true: a scan missed while the
// machine was off runs at the next start) and the service unit it starts, which runs zefo-cli
// scan with the settings and exclusions of the moment. The units live in the user's unit
// folder as zefo-scan-ID.timer and zefo-scan-ID.service; the timer's first line says what it
// was made from. The folder is reached through the platform's file system (a folder of the
// machine: the host's unit folder is on its Z: drive); each unit is written whole (a new file
// renamed over the old one).
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zefo {

// The days of "weekly:DAY", in the week's order.
inline constexpr const char* kScheduleDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

struct Schedule {
  int id = 0;
  std::string every;   // "daily", or "weekly:DAY" with DAY Mon..Sun
  std::string time;    // HH:MM, 24 hours
  std::string target;  // "quick", "full" or an absolute host path
};

// Reads the words of "schedule add"; false with *error naming what is wrong.
bool ParseSchedule(const std::string& every, const std::string& time, const std::string& target, Schedule* out,
                   std::string* error);

// The schedule of a form's choices: every_index 0 daily, 1 weekly on kScheduleDays[day_index];
// target_index 0 a Quick Scan, 1 a Full Scan, 2 the folder. False with *error saying what to
// choose, or what is wrong.
bool ScheduleFromChoices(int every_index, int day_index, const std::string& time, int target_index,
                         const std::string& folder, Schedule* out, std::string* error);

// "Daily at 02:30: Quick Scan", "Every Mon at 18:00: /home/ann/Downloads".
std::string DescribeSchedule(const Schedule& s);

// What starts the scan: how zefo-cli is run (its path and global options, absolute).
struct ScheduleCommand {
  std::string cli;                  // zefo-cli's host path
  std::vector<std::string> global;  // such as --app-folder=DIR, --machine=DIR
};

// The timer's calendar expression ("*-*-* 02:30:00", "Mon *-*-* 02:30:00").
std::string OnCalendar(const Schedule& s);
std::string TimerUnitText(const Schedule& s);
std::string ServiceUnitText(const Schedule& s, const ScheduleCommand& command);
// An argument of ExecStart=, quoted so that systemd passes it as it is.
std::string QuoteExecArgument(const std::string& arg);

// The user's unit folder: $XDG_CONFIG_HOME/systemd/user (~/.config/systemd/user), a host path.
std::string UserUnitFolder();
// The same as fs shows it on the machine; empty when it does not.
std::string MachineUnitFolder(FileSystem& fs);
// The schedules whose units are in folder (a path of fs), by id.
std::vector<Schedule> ListSchedules(FileSystem& fs, const std::string& folder);
// Writes the two units under the smallest free id (set in *s), the folder and those above it
// made when missing; false with *error, and no unit of the id left behind.
bool WriteSchedule(FileSystem& fs, const std::string& folder, Schedule* s, const ScheduleCommand& command,
                   std::string* error);
// Removes the units of id (and the timer's link in timers.target.wants); false when there
// are none.
bool RemoveSchedule(FileSystem& fs, const std::string& folder, int id);

}  // namespace zefo
