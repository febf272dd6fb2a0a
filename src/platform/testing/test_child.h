// A child process for tests that look at or act on a real process. It never outlives the
// test: it dies with its parent, and the destructor kills it and reaps it without waiting
// longer than a few seconds. Its output goes nowhere, so a child that lingers can never hold
// the test runner's output pipe open.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zefo {

class TestChild {
 public:
  // Forks a child that sleeps until it is killed.
  TestChild();
  // Forks a child that executes the program at host path with the given arguments (argv[0]
  // included).
  TestChild(const std::string& program, const std::vector<std::string>& argv);
  ~TestChild();
  TestChild(const TestChild&) = delete;
  TestChild& operator=(const TestChild&) = delete;

  pid_t pid() const { return pid_; }
  // Waits at most timeout_ms for the child to end; true when it ended (and was reaped).
  // *status receives its wait status.
  bool WaitEnded(int timeout_ms, int* status = nullptr);

 private:
  void Start(const std::string* program, const std::vector<std::string>* argv);
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace zefo
