/*
 * Starts desktop helpers without a command interpreter. SpawnDetached runs an argument vector with
 * the standard streams on /dev/null and reaps the child on a detached thread. The file-manager,
 * sound and program-start calls all go through it, and FileUri percent-encodes paths for the D-Bus
 * messages.
 */
#include "platform/linux/linux_shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace zefo {
namespace {

void CallFileManager(const char* method, const std::string& host_path) {
  // Calls the FileManager1 method with an array holding one URI; the trailing empty string fills
  // the method's second argument.
  SpawnDetached({"dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.FileManager1",
                 "/org/freedesktop/FileManager1", std::string("org.freedesktop.FileManager1.") + method,
                 "array:string:" + FileUri(host_path), "string:"});
}

}  // namespace

std::string FileUri(const std::string& host_path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r = "file://";
  // Each byte is read unsigned, so bytes from 0x80 up also split into two hex digits: 0xE9 gives
  // "%E9", and a space gives "%20".
  for (unsigned char c : host_path) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                c == '-' || c == '_' || c == '.' || c == '~';
    if (keep) {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r;
}

bool SpawnDetached(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers stay valid while argv lives, which covers the spawn call. The list ends with
  // nullptr, as exec requires.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // Reap the child when it ends, without making the caller wait for it.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

bool StartProgramFile(const std::string& host_path) {
  char head[2] = {0, 0};
  const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The two bytes "MZ" mark a Windows program. A file shorter than two bytes runs as it is.
  const bool windows = read(fd, head, 2) == 2 && head[0] == 'M' && head[1] == 'Z';
  close(fd);
  return windows ? SpawnDetached({"wine", host_path}) : SpawnDetached({host_path});
}

void LinuxShell::ShowItemInFolder(const std::string& host_path) { CallFileManager("ShowItems", host_path); }

void LinuxShell::ShowItemProperties(const std::string& host_path) {
  CallFileManager("ShowItemProperties", host_path);
}

void LinuxShell::PlayWaveAsync(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // aplay is tried only when paplay cannot be started, not when paplay fails to play the file.
  if (!SpawnDetached({"paplay", host_path})) SpawnDetached({"aplay", "-q", host_path});
}

}  // namespace zefo
