// A FileSystem that serves one machine path, to the thread that bound it, from a descriptor
// it already holds (a passed file, a kept stream, an on-access event's file): the checks read
// that file under the name they go by, and nothing is opened again by its path. Everything
// else goes to the file system below.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/forwarding_file_system.h"

namespace zefo {

class DescriptorFileSystem : public ForwardingFileSystem {
 public:
  explicit DescriptorFileSystem(FileSystem* base) : ForwardingFileSystem(base) {}

  // While it lives, opening machine_path for reading on this thread reads fd (which must stay
  // open); the descriptor's file position is never used.
  class Binding {
   public:
    Binding(DescriptorFileSystem* fs, const std::string& machine_path, int fd);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

   private:
    DescriptorFileSystem* fs_;
  };

  Status OpenFile(const std::string& path, Access access, Disposition disposition,
                  std::unique_ptr<File>* result) override;
  uint32_t GetAttributes(const std::string& path) override;
  // A bound name has no identity by path: its file is the descriptor's.
  bool Identify(const std::string& path, FileIdentity* out) override;

 private:
  struct Bound {
    std::string path;
    int fd;
  };
  // The descriptor bound to path on this thread, or -1.
  int BoundFd(const std::string& path);

  std::mutex mu_;
  std::atomic<int> bound_count_{0};  // the lock is taken only while something is bound
  std::map<std::thread::id, Bound> bound_;
};

}  // namespace zefo
