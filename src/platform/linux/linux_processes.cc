#include "platform/linux/linux_processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace zefo {
namespace {

std::string ExeLink(uint32_t id) { return "/proc/" + std::to_string(id) + "/exe"; }

std::string ReadLink(const std::string& path) {
  char buf[4096];
  const ssize_t n = readlink(path.c_str(), buf, sizeof(buf));
  return n > 0 && static_cast<size_t>(n) < sizeof(buf) ? std::string(buf, n) : std::string();
}

}  // namespace

std::vector<ProcessInfo> LinuxProcesses::List() {
  std::vector<ProcessInfo> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/proc"), closedir);
  if (!dir) return out;
  while (dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) continue;
    ProcessInfo p;
    p.id = static_cast<uint32_t>(std::stoul(name));
    const std::string host = ReadLink(ExeLink(p.id));
    if (!host.empty()) p.image_path = fs_->ToMachinePath(host);
    out.push_back(std::move(p));
  }
  return out;
}

uint32_t LinuxProcesses::CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

bool LinuxProcesses::RunsImage(uint32_t id, const std::string& machine_path) {
  const std::string host = fs_->ToHostPath(machine_path);
  struct stat target, image;
  if (host.empty() || stat(host.c_str(), &target) != 0) return false;
  // stat follows /proc/<id>/exe to the program file itself, even when it was renamed.
  if (stat(ExeLink(id).c_str(), &image) != 0) return false;
  return target.st_dev == image.st_dev && target.st_ino == image.st_ino;
}

bool LinuxProcesses::Terminate(uint32_t id, uint32_t) {
  if (id == 0) return false;
  return kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

}  // namespace zefo
