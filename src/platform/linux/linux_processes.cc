/*
 * Lists and inspects host processes through /proc. List walks the numeric folders and asks
 * ImagePath for each program; ImagePath reads the exe link and, for a Wine loader, the Windows
 * program it runs, then turns the host path into a machine path through fs_. Modules parses the
 * maps file with ParseMaps and converts each path the same way. RunsImage compares files by device
 * and inode rather than by name, and Terminate sends SIGKILL.
 */
#include "platform/linux/linux_processes.h"

#include "platform/linux/proc_text.h"
#include "platform/linux/wine_process.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <memory>

namespace zefo {
namespace {

std::string ExeLink(uint32_t id) { return "/proc/" + std::to_string(id) + "/exe"; }

std::string ReadLink(const std::string& path) {
  char buf[4096];
  // readlink adds no terminating null and fills at most the buffer. A result that fills it whole
  // may be cut short, so it counts as unreadable, like an error (-1) or an empty link.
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
    // Only all-digit names are processes, so "self" and the like are skipped. At most nine digits
    // keep stoul from throwing and the value below 2^32; "999999999" still fits.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) continue;
    const uint32_t id = static_cast<uint32_t>(std::stoul(name));
    // A process whose program cannot be read is still listed, with an empty image path.
    out.push_back({id, ImagePath(id)});
  }
  return out;
}

namespace {

// The program's host file; for a Wine process, the Windows program it runs.
std::string ProgramHostPath(uint32_t id) {
  const std::string exe = ReadLink(ExeLink(id));
  if (!IsWineLoader(exe)) return exe;
  const std::string program = WineProgramHostPath(id);
  return program.empty() ? exe : program;
}

}  // namespace

std::string LinuxProcesses::ImagePath(uint32_t id) {
  const std::string host = ProgramHostPath(id);
  return host.empty() ? std::string() : fs_->ToMachinePath(host);
}

std::vector<ModuleInfo> ParseMaps(const std::string& text) {
  std::vector<ModuleInfo> out;
  std::string last_path;
  uint64_t last_end = 0;
  size_t start = 0;
  std::set<std::string> executable;  // files with a mapping that may run
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // start-end perms offset dev inode path
    const size_t dash = line.find('-');
    const size_t slash = line.find('/');
    // The path starts at the first slash, and the fields before it hold none. Lines without a
    // path, such as anonymous regions or [heap], drop out here.
    if (dash == std::string::npos || slash == std::string::npos || slash < dash) continue;
    std::string path = line.substr(slash);
    if (path.size() > 10 && path.compare(path.size() - 10, 10, " (deleted)") == 0) continue;
    char* after = nullptr;
    const uint64_t lo = std::strtoull(line.c_str(), &after, 16);
    // The start address must run exactly up to the dash, so a line such as "garbage", or one with
    // non-hex text before the range, is skipped.
    if (after != line.c_str() + dash) continue;
    const uint64_t hi = std::strtoull(line.c_str() + dash + 1, &after, 16);
    if (hi < lo) continue;
    // The permissions follow the range: "r-xp".
    const size_t perms = line.find(' ', dash);
    if (perms != std::string::npos && perms + 3 < line.size() && line[perms + 3] == 'x') executable.insert(path);
    // A region that starts where the previous file-backed region of the same file ended grows that
    // image: /usr/bin/prog at 0x400000+0x1000, then 0x401000+0x4000, gives size 0x5000. A later,
    // non-adjacent mapping of a file already listed is ignored, so each file keeps its first run.
    if (path == last_path && lo == last_end && !out.empty() && out.back().path == path) {
      out.back().size += hi - lo;  // the same image goes on
    } else if (std::none_of(out.begin(), out.end(), [&](const ModuleInfo& m) { return m.path == path; })) {
      out.push_back({lo, hi - lo, path});
    }
    last_path = path;
    last_end = hi;
  }
  // A program image runs code: files mapped only for their data (fonts, locale archives,
  // caches) are no modules.
  std::erase_if(out, [&](const ModuleInfo& m) { return !executable.count(m.path); });
  return out;
}

std::vector<ModuleInfo> LinuxProcesses::Modules(uint32_t id) {
  std::string text;
  if (!ReadProcText("/proc/" + std::to_string(id) + "/maps", &text)) return {};
  std::vector<ModuleInfo> modules = ParseMaps(text);
  for (ModuleInfo& m : modules) m.path = fs_->ToMachinePath(m.path);
  std::erase_if(modules, [](const ModuleInfo& m) { return m.path.empty(); });
  return modules;
}

uint32_t LinuxProcesses::CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

bool LinuxProcesses::RunsImage(uint32_t id, const std::string& machine_path) {
  const std::string host = fs_->ToHostPath(machine_path);
  struct stat target, image;
  if (host.empty() || stat(host.c_str(), &target) != 0) return false;
  // stat follows /proc/<id>/exe to the program file itself, even when it was renamed; a Wine
  // process runs the Windows program of its command line.
  const std::string exe = ReadLink(ExeLink(id));
  const std::string wine_program = IsWineLoader(exe) ? WineProgramHostPath(id) : std::string();
  if (stat(wine_program.empty() ? ExeLink(id).c_str() : wine_program.c_str(), &image) != 0) return false;
  return target.st_dev == image.st_dev && target.st_ino == image.st_ino;
}

bool LinuxProcesses::Terminate(uint32_t id, uint32_t) {
  // Id 0 would make kill signal every process in the caller's process group, so it is refused. The
  // exit code is not used, since SIGKILL carries none.
  if (id == 0) return false;
  return kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

}  // namespace zefo
