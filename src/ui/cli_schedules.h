// Scheduled scans through the schedule command of the zefo-cli beside the program, so that
// what a schedule becomes (its unit files, the user manager's part) is made in one place; the
// list is read from the user's unit folder as that command reads it.
#pragma once

#include <string>
#include <vector>

#include "ui/schedule_box.h"

namespace zefo::ui {

// fs: the machine the list is read through; cli: zefo-cli's host path; global: the options it
// is run with (--app-folder=, --machine=).
ScheduleHooks CliScheduleHooks(FileSystem* fs, std::string cli, std::vector<std::string> global);

}  // namespace zefo::ui
