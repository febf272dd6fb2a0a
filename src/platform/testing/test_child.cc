/*
 * Forks a child that either execs a program or pauses forever, with stdin, stdout and stderr on
 * /dev/null. WaitEnded polls for its end and the destructor kills and reaps it, with reaped_
 * keeping both from waiting on it twice.
 */
#include "platform/testing/test_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zefo {

TestChild::TestChild() { Start(nullptr, nullptr); }

TestChild::TestChild(const std::string& program, const std::vector<std::string>& argv) {
  Start(&program, &argv);
}

void TestChild::Start(const std::string* program, const std::vector<std::string>* argv) {
  // Everything the child needs is prepared before the fork: it only makes system calls.
  std::vector<char*> args;
  if (argv) {
    for (const std::string& a : *argv) args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ != 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have exited before prctl ran, in which case no death signal would ever come, so
  // the child exits at once.
  if (getppid() != parent) _exit(126);  // the parent is already gone
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  if (program) {
    execv(program->c_str(), args.data());
    // Reached only when execv fails.
    _exit(127);
  }
  for (;;) pause();
}

bool TestChild::WaitEnded(int timeout_ms, int* status) {
  if (pid_ <= 0) return false;
  if (reaped_) return true;
  int s = 0;
  for (int waited = 0;; waited += 5) {
    const pid_t r = waitpid(pid_, &s, WNOHANG);
    // ECHILD means nothing is left to reap, so it counts as ended.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      reaped_ = true;
      if (status) *status = s;
      return true;
    }
    // A timeout of 20 polls at 0, 5, 10, 15 and 20 ms before giving up; a timeout of 0 polls once.
    if (waited >= timeout_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TestChild::~TestChild() {
  if (pid_ <= 0 || reaped_) return;
  kill(pid_, SIGKILL);
  WaitEnded(5000);
}

}  // namespace zefo
