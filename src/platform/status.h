// Result of a platform operation: success, or a kind of failure with a text that names
// the cause for the user ("C:\x.txt: file not found").
#pragma once

#include <string>
#include <utility>

namespace zefo {

class Status {
 public:
  enum class Code {
    kOk,
    kNotFound,
    kAccessDenied,
    kNotAFile,       // a folder, device, FIFO or socket where a regular file is needed
    kIsAFolder,
    kAlreadyExists,
    kInvalidPath,
    kNotSupported,
    kIoError,
    kCorrupt,        // data that does not have the expected format
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(Code code, std::string message) { return Status(code, std::move(message)); }
  static Status NotFound(std::string m) { return Status(Code::kNotFound, std::move(m)); }
  static Status IoError(std::string m) { return Status(Code::kIoError, std::move(m)); }
  static Status Corrupt(std::string m) { return Status(Code::kCorrupt, std::move(m)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  Code code_ = Code::kOk;
  std::string message_;
};

}  // namespace zefo
