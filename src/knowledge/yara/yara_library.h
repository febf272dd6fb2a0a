// libyara's process-wide state. yr_initialize and yr_finalize must pair up once per process
// however many rule sets live at a time; a rule set holds a YaraLibrary for as long as it
// uses libyara, and the last one to let go finalizes it. Thread-safe.
#pragma once

#include <memory>
#include <string>

namespace zefo {

class YaraLibrary {
 public:
  // A hold on libyara, initialized when it was not; null with *error when it cannot be.
  static std::shared_ptr<const YaraLibrary> Acquire(std::string* error);
  ~YaraLibrary();

  YaraLibrary(const YaraLibrary&) = delete;
  YaraLibrary& operator=(const YaraLibrary&) = delete;

 private:
  YaraLibrary() = default;
};

// "4.2.3": the version of libyara built against (compiled rules are tied to it).
const char* YaraVersion();

}  // namespace zefo
