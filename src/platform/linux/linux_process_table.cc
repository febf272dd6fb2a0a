#include "platform/linux/linux_process_table.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>

#include "platform/linux/linux_processes.h"
#include "platform/linux/proc_text.h"
#include "platform/linux/wine_process.h"

namespace zefo {
namespace {

bool Numeric(const std::string& s) {
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// The numeric entries of a folder, in listing order; false when it cannot be listed.
bool NumericEntries(const std::string& folder, std::vector<uint32_t>* out) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return false;
  while (dirent* e = readdir(dir.get())) {
    if (Numeric(e->d_name)) out->push_back(static_cast<uint32_t>(std::stoul(e->d_name)));
  }
  return true;
}


// The value of a "Key:\tvalue" line of a status file.
std::string Field(const std::string& status, const std::string& key) {
  const std::string line = "\n" + key + ":";
  const size_t at = ("\n" + status).find(line);  // every line, the first included, follows a line feed
  if (at == std::string::npos) return "";
  size_t b = at + line.size() - 1;
  while (b < status.size() && (status[b] == ' ' || status[b] == '\t')) ++b;
  return status.substr(b, status.find('\n', b) - b);
}

uint32_t Number(const std::string& s) { return Numeric(s) ? static_cast<uint32_t>(std::stoul(s)) : 0; }

// Whether the kernel's flags in the stat file mark a kernel thread (PF_KTHREAD).
bool KernelThread(const std::string& base) {
  std::string stat;
  if (!ReadProcText(base + "/stat", &stat)) return false;
  const size_t close = stat.rfind(')');  // the command name may hold anything, ")" too
  if (close == std::string::npos) return false;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // state, ppid, pgrp, session, tty_nr, tpgid, then flags.
  for (int i = 0; i < 7; ++i) {
    if (!(fields >> field)) return false;
  }
  if ( field.size() > 10 || field.find_first_not_of("0123456789") != std::string::npos) return false;
  constexpr unsigned long kKernelThreadFlag = 0x00200000;
  return (std::stoul(field) & kKernelThreadFlag) != 0;
}

}  // namespace

LinuxProcessTable::LinuxProcessTable(FileSystem* fs, std::string proc_root, Listing listing)
    : fs_(fs), proc_(std::move(proc_root)), listing_(std::move(listing)) {}

void LinuxProcessTable::Fill(ProcessRecord* r) {
  const std::string base = proc_ + "/" + std::to_string(r->id);
  std::string status;
  if (!ReadProcText(base + "/status", &status)) {
    r->locked = true;
    return;
  }
  if (r->name.empty()) r->name = Field(status, "Name");
  r->parent = Number(Field(status, "PPid"));
  if (!r->hidden) r->threads = Number(Field(status, "Threads"));
  r->in_debug = Number(Field(status, "TracerPid")) != 0;
  char link[4096];
  const ssize_t n = readlink((base + "/exe").c_str(), link, sizeof(link) - 1);
  std::string host;
  if (n > 0) {
    host.assign(link, static_cast<size_t>(n));
    // A Wine process shows the Windows program it runs.
    if (IsWineLoader(host)) {
      const std::string program = WineProgramHostPath(r->id, proc_);
      if (!program.empty()) host = program;
    }
    r->path = fs_->ToMachinePath(host);
    // The image file's name, not the kernel's 15-character command name.
    const size_t slash = r->path.rfind('\\');
    if (!r->path.empty() && slash + 1 < r->path.size()) r->name = r->path.substr(slash + 1);
  } else if (errno != ENOENT) {
    r->locked = true;  // another user's process, without the rights to look into it
  } else {
    r->kernel_thread = KernelThread(base);  // only a process without an image can be one
  }
  std::vector<uint32_t> fds;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir((base + "/fd").c_str()), closedir);
  if (dir) {
    int count = 0;
    while (dirent* e = readdir(dir.get())) count += Numeric(e->d_name);
    r->handles = count;
  } else if (!host.empty()) {
    r->locked = true;
  }
  std::string maps;
  if (!host.empty()) {
    if (ReadProcText(base + "/maps", &maps) && !maps.empty()) {
      for (const ModuleInfo& m : ParseMaps(maps)) {
        if (m.path == host) r->image_size = static_cast<int64_t>(m.size);
      }
    } else {
      r->locked = true;
    }
  }
}

std::vector<uint32_t> LinuxProcessTable::ProbeHidden(const std::set<uint32_t>& listed) {
  std::string last_text;
  uint32_t last = listed.empty() ? 0 : *listed.rbegin();
  if (ReadProcText(proc_ + "/sys/kernel/ns_last_pid", &last_text)) {
    last_text.erase(std::remove(last_text.begin(), last_text.end(), '\n'), last_text.end());
    last = std::max(last, Number(last_text));
  }
  std::vector<uint32_t> hidden;
  // On the host's /proc a signal probe (kill with signal 0) answers first, far faster than
  // a path lookup; only its answers are looked up.
  const bool host = proc_ == "/proc";
  for (uint32_t id = 1; id <= last; ++id) {
    if (listed.count(id)) continue;
    if (host && kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) continue;
    const std::string status_path = proc_ + "/" + std::to_string(id) + "/status";
    if (access(status_path.c_str(), R_OK) != 0) continue;
    // A thread answers the probe too: only a thread group's leader is a process.
    std::string status;
    if (ReadProcText(status_path, &status) && Number(Field(status, "Tgid")) == id) hidden.push_back(id);
  }
  return hidden;
}

std::vector<ProcessRecord> LinuxProcessTable::Enumerate() {
  std::vector<ProcessRecord> out;
  std::vector<uint32_t> ids;
  if (listing_) {
    ids = listing_(proc_);
  } else {
    NumericEntries(proc_, &ids);
  }
  std::set<uint32_t> listed(ids.begin(), ids.end());
  for (uint32_t id : ids) {
    ProcessRecord r;
    r.id = id;
    Fill(&r);
    out.push_back(std::move(r));
  }
  for (uint32_t id : ProbeHidden(listed)) {
    ProcessRecord r;
    r.id = id;
    r.hidden = true;
    Fill(&r);
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<uint32_t> LinuxProcessTable::Threads(uint32_t id) {
  std::vector<uint32_t> tids;
  NumericEntries(proc_ + "/" + std::to_string(id) + "/task", &tids);
  return tids;
}

bool LinuxProcessTable::Suspend(uint32_t id, bool resume) {
  if (id == 0) return false;
  const std::vector<uint32_t> tids = Threads(id);
  if (tids.empty()) return false;
  bool all = true;
  for (uint32_t tid : tids) {
    if (syscall(SYS_tgkill, static_cast<pid_t>(id), static_cast<pid_t>(tid), resume ? SIGCONT : SIGSTOP) != 0) {
      all = false;
    }
  }
  return all;
}

bool LinuxProcessTable::Terminate(uint32_t id) {
  if (id == 0) return false;
  Suspend(id, false);
  return kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

}  // namespace zefo
