// Where the program keeps its data on Linux (host paths). A build tree or a copy that holds
// its data beside the executable and may write there keeps the executable's folder; an
// installed program (data under share/zefo) or a copy on read-only media uses
// $XDG_DATA_HOME/zefo (~/.local/share/zefo), seeded on first start from the shipped data:
// the database, the default settings and the sounds.
#pragma once

#include <string>

namespace zefo {

// The files an AppFolder is seeded with, relative to it.
constexpr const char* kShippedFiles[] = {"VirDb/db1.dbC", "Setting.ini", "sounds/Scan_Complete.wav"};

// exe_folder: the executable's folder; shipped_folder: where an installation keeps the
// shipped data (share/zefo beside bin). Returns the AppFolder's host path. A missing file is
// copied in; a shipped database newer than the user's replaces it; the user's settings stay.
std::string ResolveAppFolder(const std::string& exe_folder, const std::string& shipped_folder);

// Seeds app_folder from shipped_folder as above.
void SeedAppFolder(const std::string& app_folder, const std::string& shipped_folder);

// The folder of the running executable (".", when it cannot be read).
std::string ExecutableFolder();

// A folder of the XDG base directories: the variable's value when it is an absolute path,
// else the home folder's fallback (e.g. "XDG_CONFIG_HOME", ".config").
std::string XdgFolder(const char* variable, const char* home_fallback);
// The user's data folder for the program: $XDG_DATA_HOME/zefo, else ~/.local/share/zefo.
std::string UserAppFolder();

// Makes the folders above a host file that are missing, private to the user (0700).
void MakePrivateParentFolders(const std::string& host_file);

}  // namespace zefo
