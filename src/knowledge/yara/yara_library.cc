/*
 * Counts the live YaraLibrary holds under one mutex, so the first hold initializes libyara and the
 * last one destroyed finalizes it.
 */
#include "knowledge/yara/yara_library.h"

#include <mutex>

#include <yara.h>

namespace zefo {
namespace {

std::mutex& LibraryMutex() {
  static std::mutex mu;
  return mu;
}
int holders = 0;  // guarded by LibraryMutex()

}  // namespace

std::shared_ptr<const YaraLibrary> YaraLibrary::Acquire(std::string* error) {
  std::lock_guard lock(LibraryMutex());
  // On failure holders stays 0, so a later Acquire tries to initialize again.
  if (holders == 0) {
    const int rc = yr_initialize();
    if (rc != ERROR_SUCCESS) {
      *error = "libyara cannot be initialized (error " + std::to_string(rc) + ")";
      return nullptr;
    }
  }
  ++holders;
  return std::shared_ptr<const YaraLibrary>(new YaraLibrary());
}

YaraLibrary::~YaraLibrary() {
  std::lock_guard lock(LibraryMutex());
  if (--holders == 0) yr_finalize();
}

const char* YaraVersion() { return YR_VERSION; }

}  // namespace zefo
