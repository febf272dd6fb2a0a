// An in-memory process list for tests: processes by id and program path; Terminate
// removes them and records the call.
#pragma once

#include <map>
#include <mutex>

#include "platform/processes.h"

namespace zefo {

class FakeProcesses : public Processes {
 public:
  void Add(uint32_t id, const std::string& image_path, std::vector<std::string> modules = {});
  void SetCurrent(uint32_t id) { current_ = id; }
  std::vector<uint32_t> terminated() const;

  std::vector<ProcessInfo> List() override;
  std::vector<ModuleInfo> Modules(uint32_t id) override;
  uint32_t CurrentProcessId() override { return current_; }
  // Same image: the same path, ignoring letter case.
  bool RunsImage(uint32_t id, const std::string& machine_path) override;
  bool Terminate(uint32_t id, uint32_t exit_code) override;

 private:
  mutable std::mutex mu_;
  std::map<uint32_t, std::string> running_;
  std::map<uint32_t, std::vector<std::string>> modules_;
  std::vector<uint32_t> terminated_;
  uint32_t current_ = 1;
};

}  // namespace zefo
