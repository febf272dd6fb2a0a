/*
 * Writes timestamped one-line entries, under a mutex, to an appended file or to standard error;
 * Reopen swaps in a fresh file.
 */
#include "service/service_log.h"

#include <ctime>

namespace zefo {

bool ServiceLog::Open(const std::string& path) {
  std::lock_guard lock(mu_);
  if (path.empty()) return true;
  path_ = path;
  // 'a' appends; 'e' (glibc) sets close-on-exec.
  file_ = std::fopen(path.c_str(), "ae");
  return file_ != nullptr;
}

void ServiceLog::Reopen() {
  std::lock_guard lock(mu_);
  if (path_.empty()) return;
  // Opened before the old is closed, so a failed open keeps logging to the old file.
  FILE* fresh = std::fopen(path_.c_str(), "ae");
  if (!fresh) return;  // the old file stays
  if (file_) std::fclose(file_);
  file_ = fresh;
}

ServiceLog::~ServiceLog() {
  if (file_) std::fclose(file_);
}

void ServiceLog::Line(const std::string& text) {
  std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  // Line breaks and NULs become spaces: one entry per line, and c_str() is not cut short.
  std::string clean = text;
  for (char& c : clean) {
    if (c == '\n' || c == '\r' || c == '\0') c = ' ';
  }
  std::lock_guard lock(mu_);
  FILE* out = file_ ? file_ : stderr;
  std::fprintf(out, "%s zefod: %s\n", stamp, clean.c_str());
  std::fflush(out);
}

MessageAnswer ServiceLog::Show(const std::string& text, const std::string& title, MessageIcon, MessageButtons buttons) {
  // Nothing is asked: yes/no questions get kYes, others kOk.
  Line(title + ": " + text);
  return buttons == MessageButtons::kYesNo || buttons == MessageButtons::kYesNoCancel ? MessageAnswer::kYes
                                                                                      : MessageAnswer::kOk;
}

}  // namespace zefo
