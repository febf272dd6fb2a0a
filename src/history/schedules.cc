#include "history/schedules.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/linux/app_folder.h"

namespace zefo {
namespace {

constexpr char kMadeFrom[] = "# zefo-schedule: ";

std::string UnitName(int id, const char* suffix) { return "zefo-scan-" + std::to_string(id) + suffix; }

std::string Describe(const Schedule& s) { return s.every + " " + s.time + " " + s.target; }

bool WriteFile(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

bool ParseSchedule(const std::string& every, const std::string& time, const std::string& target, Schedule* out,
                   std::string* error) {
  Schedule s;
  if (every == "daily" || every == "weekly") {
    s.every = every == "weekly" ? "weekly:Mon" : every;
  } else if (every.compare(0, 7, "weekly:") == 0 &&
             std::find_if(std::begin(kScheduleDays), std::end(kScheduleDays), [&](const char* d) { return every.substr(7) == d; }) !=
                 std::end(kScheduleDays)) {
    s.every = every;
  } else {
    *error = "when is daily, weekly or weekly:DAY (Mon..Sun), not " + every;
    return false;
  }
  if (time.size() != 5 || time[2] != ':' || time.find_first_not_of("0123456789:") != std::string::npos ||
      std::stoi(time.substr(0, 2)) > 23 || std::stoi(time.substr(3)) > 59) {
    *error = "the time is HH:MM, not " + time;
    return false;
  }
  s.time = time;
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
  const std::string target = target_index == 0 ? "quick" : target_index == 1 ? "full" : folder;
  if (target.empty()) {
    *error = "Choose the folder to scan.";
    return false;
  }
  return ParseSchedule(every, time, target, out, error);
}

std::string DescribeSchedule(const Schedule& s) {
  const std::string when = s.every == "daily" ? "Daily" : "Every " + s.every.substr(s.every.find(':') + 1);
  const std::string what = s.target == "quick" ? "Quick Scan" : s.target == "full" ? "Full Scan" : s.target;
  return when + " at " + s.time + ": " + what;
}

std::string OnCalendar(const Schedule& s) {
  const std::string day = s.every.compare(0, 7, "weekly:") == 0 ? s.every.substr(7) + " " : std::string();
  return day + "*-*-* " + s.time + ":00";
}

std::string QuoteExecArgument(const std::string& arg) {
  std::string q = "\"";
  for (char c : arg) {
    if (c == '\\' || c == '"') q += '\\';
    if (c == '%') q += '%';  // systemd's specifiers
    if (c == '$') q += '$';  // and its variables
    q += c;
  }
  return q + "\"";
}

std::string TimerUnitText(const Schedule& s) {
  return std::string(kMadeFrom) + Describe(s) + "\n[Unit]\nDescription=ZEFO Antivirus Plus scheduled scan (" +
         Describe(s) + ")\n\n[Timer]\nOnCalendar=" + OnCalendar(s) + "\nPersistent=true\nUnit=" +
         UnitName(s.id, ".service") + "\n\n[Install]\nWantedBy=timers.target\n";
}

std::string ServiceUnitText(const Schedule& s, const ScheduleCommand& command) {
  std::string exec = QuoteExecArgument(command.cli);
  for (const std::string& g : command.global) exec += " " + QuoteExecArgument(g);
  exec += " scan --history-kind=schedule";
  if (s.target == "quick") exec += " --quick";
  else if (s.target == "full") exec += " --full";
  else exec += " " + QuoteExecArgument(s.target);
  return "[Unit]\nDescription=ZEFO Antivirus Plus scheduled scan (" + Describe(s) +
         ")\n\n[Service]\nType=oneshot\nExecStart=" + exec +
         "\n# 1: something was found, which the history and the desktop program report.\nSuccessExitStatus=1\n"
         "Nice=10\nIOSchedulingClass=idle\n";
}

std::string UserUnitFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config") + "/systemd/user"; }

std::vector<Schedule> ListSchedules(const std::string& folder) {
  std::vector<Schedule> out;
  DIR* d = opendir(folder.c_str());
  if (!d) return out;
  while (struct dirent* e = readdir(d)) {
    int id = 0;
    char tail[16] = {};
    if (std::sscanf(e->d_name, "zefo-scan-%d.%15s", &id, tail) != 2 || std::string(tail) != "timer" ||
        UnitName(id, ".timer") != e->d_name) {
      continue;
    }
    std::ifstream in(folder + "/" + e->d_name);
    std::string first;
    std::getline(in, first);
    if (first.compare(0, sizeof(kMadeFrom) - 1, kMadeFrom) != 0) continue;
    std::istringstream words(first.substr(sizeof(kMadeFrom) - 1));
    Schedule s;
    s.id = id;
    words >> s.every >> s.time;
    std::getline(words >> std::ws, s.target);
    out.push_back(s);
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const Schedule& a, const Schedule& b) { return a.id < b.id; });
  return out;
}

bool WriteSchedule(const std::string& folder, Schedule* s, const ScheduleCommand& command, std::string* error) {
  for (size_t p = folder.find('/', 1); p != std::string::npos; p = folder.find('/', p + 1)) {
    mkdir(folder.substr(0, p).c_str(), 0755);
  }
  mkdir(folder.c_str(), 0755);
  const std::vector<Schedule> existing = ListSchedules(folder);
  int id = 1;
  while (std::any_of(existing.begin(), existing.end(), [id](const Schedule& e) { return e.id == id; }) ||
         access((folder + "/" + UnitName(id, ".service")).c_str(), F_OK) == 0) {
    ++id;
  }
  s->id = id;
  if (!WriteFile(folder + "/" + UnitName(id, ".service"), ServiceUnitText(*s, command)) ||
      !WriteFile(folder + "/" + UnitName(id, ".timer"), TimerUnitText(*s))) {
    *error = "the units cannot be written to " + folder;
    std::remove((folder + "/" + UnitName(id, ".service")).c_str());
    return false;
  }
  return true;
}

bool RemoveSchedule(const std::string& folder, int id) {
  const bool timer = std::remove((folder + "/" + UnitName(id, ".timer")).c_str()) == 0;
  const bool service = std::remove((folder + "/" + UnitName(id, ".service")).c_str()) == 0;
  std::remove((folder + "/timers.target.wants/" + UnitName(id, ".timer")).c_str());
  return timer || service;
}

}  // namespace zefo
