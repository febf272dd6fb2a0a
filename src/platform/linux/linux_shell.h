// Shell and Sound for a Linux desktop: the org.freedesktop.FileManager1 D-Bus interface of
// the file manager (through dbus-send) and the sound server's players (paplay, else aplay).
// Programs are started with argument vectors, never through a command interpreter.
#pragma once

#include <string>
#include <vector>

#include "platform/shell.h"

namespace zefo {

class LinuxShell : public Shell, public Sound {
 public:
  void ShowItemInFolder(const std::string& host_path) override;
  void ShowItemProperties(const std::string& host_path) override;
  void PlayWaveAsync(const std::string& host_path) override;
};

// "file://" URI of an absolute host path, bytes outside the unreserved set percent-encoded.
std::string FileUri(const std::string& host_path);

// Starts a program found on PATH with the given arguments, detached, output discarded.
// False when it could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);
// Starts a program file again, the file itself and never a command line: a Windows program
// (it begins with "MZ") through Wine, anything else as it is. False when it cannot start.
bool StartProgramFile(const std::string& host_path);

}  // namespace zefo
