// The service's log: one line per event, with the local time, to a file or standard error.
// Thread-safe. Paths and detection names go in; nothing a client sent is taken as a format.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "core/message_sink.h"

namespace zefo {

class ServiceLog : public MessageSink {
 public:
  // Appends to path, or writes to standard error when path is empty. False when the file
  // cannot be opened (the log then goes to standard error).
  bool Open(const std::string& path);
  ~ServiceLog();

  void Line(const std::string& text);
  // Opens the log file again (after logrotate moved it away).
  void Reopen();

  // The archive readers' messages, logged; the first button answers.
  MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                     MessageButtons buttons) override;

 private:
  std::mutex mu_;
  FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace zefo
