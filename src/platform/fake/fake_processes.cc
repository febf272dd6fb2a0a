/*
 * Keeps a process table for tests in two maps keyed by id, one for the image path and one for
 * module paths, all under one mutex. Terminate moves an id from running_ into the terminated_
 * record, which tests read back.
 */
#include "platform/fake/fake_processes.h"

#include "platform/machine_path.h"

namespace zefo {

void FakeProcesses::Add(uint32_t id, const std::string& image_path, std::vector<std::string> modules) {
  std::lock_guard lock(mu_);
  running_[id] = image_path;
  modules_[id] = std::move(modules);
}

std::vector<ModuleInfo> FakeProcesses::Modules(uint32_t id) {
  std::lock_guard lock(mu_);
  std::vector<ModuleInfo> out;
  // A terminated id keeps its modules_ entry, but this check makes it report none.
  if (!running_.count(id)) return out;
  // Modules get made-up bases 0x100000 apart, starting at 0x400000, each 0x1000 long: three
  // modules give 0x400000, 0x500000 and 0x600000.
  uint64_t base = 0x400000;
  for (const std::string& path : modules_[id]) {
    out.push_back({base, 0x1000, path});
    base += 0x100000;
  }
  return out;
}

std::vector<uint32_t> FakeProcesses::terminated() const {
  std::lock_guard lock(mu_);
  return terminated_;
}

std::vector<ProcessInfo> FakeProcesses::List() {
  std::lock_guard lock(mu_);
  std::vector<ProcessInfo> out;
  for (const auto& [id, path] : running_) out.push_back({id, path});
  return out;
}

bool FakeProcesses::RunsImage(uint32_t id, const std::string& machine_path) {
  std::lock_guard lock(mu_);
  auto it = running_.find(id);
  return it != running_.end() && EqualsIgnoreCase(it->second, machine_path);
}

bool FakeProcesses::Terminate(uint32_t id, uint32_t) {
  std::lock_guard lock(mu_);
  // An unknown id records nothing, and the exit code is ignored.
  if (running_.erase(id) == 0) return false;
  terminated_.push_back(id);
  return true;
}

}  // namespace zefo
