/*
 * Turns scan schedules into pairs of systemd user units, a timer and the oneshot service it
 * starts, and reads them back. ParseSchedule and ScheduleFromChoices check a schedule, and
 * TimerUnitText and ServiceUnitText write its units. The timer's first line carries the schedule
 * after kMadeFrom, so ListSchedules can rebuild it from that line alone. WriteSchedule and
 * RemoveSchedule work through a FileSystem in the machine-path folder MachineUnitFolder gives,
 * joining names with backslashes. An empty folder means the unit folder is not on the machine.
 */
#include "history/schedules.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "core/file_access.h"
#include "core/file_helpers.h"
#include "platform/linux/app_folder.h"

namespace zefo {
namespace {

constexpr char kMadeFrom[] = "# zefo-schedule: ";

std::string UnitName(int id, const char* suffix) { return "zefo-scan-" + std::to_string(id) + suffix; }

std::string Describe(const Schedule& s) { return s.every + " " + s.time + " " + s.target; }

std::string Child(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

// The first line of a unit file (without its end), read from its first 64 KiB.
std::string FirstLine(FileSystem& fs, const std::string& path) {
  std::unique_ptr<File> file;
  if (!fs.OpenFile(path, Access::kRead, Disposition::kOpenExisting, &file).ok()) return {};
  // Only the first 64 KiB are read; a failed or empty read gives an empty line, and a head without
  // a newline is returned whole.
  std::string head(64 * 1024, '\0');
  const int64_t n = file->ReadAt(0, head.data(), static_cast<int64_t>(head.size()));
  head.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return head.substr(0, head.find('\n'));
}

}  // namespace

bool ParseSchedule(const std::string& every, const std::string& time, const std::string& target, Schedule* out,
                   std::string* error) {
  Schedule s;
  if (every == "daily" || every == "weekly") {
    // Plain weekly means Monday.
    s.every = every == "weekly" ? "weekly:Mon" : every;
  } else if (every.compare(0, 7, "weekly:") == 0 &&
             std::find_if(std::begin(kScheduleDays), std::end(kScheduleDays), [&](const char* d) { return every.substr(7) == d; }) !=
                 std::end(kScheduleDays)) {
    s.every = every;
  } else {
    *error = "when is daily, weekly or weekly:DAY (Mon..Sun), not " + every;
    return false;
  }
  // Five characters, a colon third, only digits and colons, hour up to 23 and minute up to 59:
  // "07:30" passes, "24:00" fails on the hour and "7:30" on its length.
  if (time.size() != 5 || time[2] != ':' || time.find_first_not_of("0123456789:") != std::string::npos ||
      std::stoi(time.substr(0, 2)) > 23 || std::stoi(time.substr(3)) > 59) {
    *error = "the time is HH:MM, not " + time;
    return false;
  }
  s.time = time;
  // Line breaks are refused because the schedule goes into the timer's first line, which
  // ListSchedules reads back as one line.
  if (target != "quick" && target != "full" &&
      (target.empty() || target[0] != '/' || target.find_first_of("\n\r") != std::string::npos)) {
    *error = "the target is quick, full or an absolute path, not " + target;
    return false;
  }
  s.target = target;
  *out = s;
  return true;
}

bool ScheduleFromChoices(int every_index, int day_index, const std::string& time, int target_index,
                         const std::string& folder, Schedule* out, std::string* error) {
  if (every_index == 1 && (day_index < 0 || day_index > 6)) {
    *error = "Choose the day of the week.";
    return false;
  }
  const std::string every = every_index == 0 ? "daily" : std::string("weekly:") + kScheduleDays[day_index];
  // Index 0 is quick, 1 is full, and any other is the chosen folder.
  const std::string target = target_index == 0 ? "quick" : target_index == 1 ? "full" : folder;
  if (target.empty()) {
    *error = "Choose the folder to scan.";
    return false;
  }
  return ParseSchedule(every, time, target, out, error);
}

std::string DescribeSchedule(const Schedule& s) {
  // "weekly:Tue" reads "Every Tue"; a daily 07:30 quick scan reads "Daily at 07:30: Quick Scan".
  const std::string when = s.every == "daily" ? "Daily" : "Every " + s.every.substr(s.every.find(':') + 1);
  const std::string what = s.target == "quick" ? "Quick Scan" : s.target == "full" ? "Full Scan" : s.target;
  return when + " at " + s.time + ": " + what;
}

std::string OnCalendar(const Schedule& s) {
  // "weekly:Mon" at 07:30 gives "Mon *-*-* 07:30:00", and daily gives "*-*-* 07:30:00".
  const std::string day = s.every.compare(0, 7, "weekly:") == 0 ? s.every.substr(7) + " " : std::string();
  return day + "*-*-* " + s.time + ":00";
}

std::string QuoteExecArgument(const std::string& arg) {
  std::string q = "\"";
  for (char c : arg) {
    // A backslash or quote gets a backslash before it, and % and $ are doubled: a"b%c becomes
    // "a\"b%%c".
    if (c == '\\' || c == '"') q += '\\';
    if (c == '%') q += '%';  // systemd's specifiers
    if (c == '$') q += '$';  // and its variables
    q += c;
  }
  return q + "\"";
}

std::string TimerUnitText(const Schedule& s) {
  // Persistent=true has systemd start a run that was missed while the machine was off.
  return std::string(kMadeFrom) + Describe(s) + "\n[Unit]\nDescription=ZEFO Antivirus Plus scheduled scan (" +
         Describe(s) + ")\n\n[Timer]\nOnCalendar=" + OnCalendar(s) + "\nPersistent=true\nUnit=" +
         UnitName(s.id, ".service") + "\n\n[Install]\nWantedBy=timers.target\n";
}

std::string ServiceUnitText(const Schedule& s, const ScheduleCommand& command) {
  std::string exec = QuoteExecArgument(command.cli);
  for (const std::string& g : command.global) exec += " " + QuoteExecArgument(g);
  // The scan records itself in the history as kind schedule.
  exec += " scan --history-kind=schedule";
  if (s.target == "quick") exec += " --quick";
  else if (s.target == "full") exec += " --full";
  else exec += " " + QuoteExecArgument(s.target);
  // SuccessExitStatus=1 keeps a scan that found something from counting as a failed unit.
  return "[Unit]\nDescription=ZEFO Antivirus Plus scheduled scan (" + Describe(s) +
         ")\n\n[Service]\nType=oneshot\nExecStart=" + exec +
         "\n# 1: something was found, which the history and the desktop program report.\nSuccessExitStatus=1\n"
         "Nice=10\nIOSchedulingClass=idle\n";
}

std::string UserUnitFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config") + "/systemd/user"; }

std::string MachineUnitFolder(FileSystem& fs) { return fs.ToMachinePath(UserUnitFolder()); }

std::vector<Schedule> ListSchedules(FileSystem& fs, const std::string& folder) {
  std::vector<Schedule> out;
  std::vector<FindData> entries;
  if (folder.empty() || !fs.ListFolder(folder, &entries, FileSystem::Listing::kKinds)) return out;
  for (const FindData& e : entries) {
    int id = 0;
    char tail[16] = {};
    // A name counts only if it formats back exactly: zefo-scan-01.timer (id 1 prints as
    // zefo-scan-1.timer) and zefo-scan-3.timer.bak (tail timer.bak) are skipped.
    if ((e.attributes & attr::kDirectory) ||
        std::sscanf(e.name.c_str(), "zefo-scan-%d.%15s", &id, tail) != 2 || std::string(tail) != "timer" ||
        UnitName(id, ".timer") != e.name) {
      continue;
    }
    const std::string first = FirstLine(fs, Child(folder, e.name));
    if (first.compare(0, sizeof(kMadeFrom) - 1, kMadeFrom) != 0) continue;
    // every and time hold no spaces, so they are the first two words; the rest of the line, spaces
    // included, is the target.
    std::istringstream words(first.substr(sizeof(kMadeFrom) - 1));
    Schedule s;
    s.id = id;
    words >> s.every >> s.time;
    std::getline(words >> std::ws, s.target);
    out.push_back(s);
  }
  std::sort(out.begin(), out.end(), [](const Schedule& a, const Schedule& b) { return a.id < b.id; });
  return out;
}

bool WriteSchedule(FileSystem& fs, const std::string& folder, Schedule* s, const ScheduleCommand& command,
                   std::string* error) {
  if (folder.empty()) {
    *error = "the user's unit folder " + UserUnitFolder() + " is not on the machine";
    return false;
  }
  CreateFolders(fs, folder);
  const std::vector<Schedule> existing = ListSchedules(fs, folder);
  int id = 1;
  // The lowest id with neither a listed timer nor a leftover service file, so no existing unit is
  // overwritten.
  while (std::any_of(existing.begin(), existing.end(), [id](const Schedule& e) { return e.id == id; }) ||
         fs.GetAttributes(Child(folder, UnitName(id, ".service"))) != attr::kInvalid) {
    ++id;
  }
  s->id = id;
  FileAccess files(&fs);
  const std::string service = Child(folder, UnitName(id, ".service"));
  // The service is written before the timer that starts it; if either write fails, the service
  // file is deleted again.
  if (!ReplaceFileText(files, service, ServiceUnitText(*s, command)) ||
      !ReplaceFileText(files, Child(folder, UnitName(id, ".timer")), TimerUnitText(*s))) {
    const std::string host = fs.ToHostPath(folder);
    *error = "the units cannot be written to " + (host.empty() ? folder : host);
    fs.DeleteFile(service);
    return false;
  }
  return true;
}

bool RemoveSchedule(FileSystem& fs, const std::string& folder, int id) {
  if (folder.empty()) return false;
  const bool timer = fs.DeleteFile(Child(folder, UnitName(id, ".timer")));
  const bool service = fs.DeleteFile(Child(folder, UnitName(id, ".service")));
  // Also removes the link in timers.target.wants that enabling the timer makes; its result does
  // not count.
  fs.DeleteFile(Child(Child(folder, "timers.target.wants"), UnitName(id, ".timer")));
  return timer || service;
}

}  // namespace zefo
