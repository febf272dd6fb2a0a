// Scheduled scans through the schedule command of the zefo-cli beside the program, so that
// what a schedule becomes (its unit files, the user manager's part) is made in one place.
#pragma once

#include <string>
#include <vector>

#include "ui/schedule_box.h"

namespace zefo::ui {

// cli: zefo-cli's host path; global: the options it is run with (--app-folder=, --machine=).
ScheduleHooks CliScheduleHooks(std::string cli, std::vector<std::string> global);

// The schedules of "schedule list" output (ID, every, time, target, separated by tabs).
std::vector<Schedule> ParseScheduleList(const std::string& text);

}  // namespace zefo::ui
