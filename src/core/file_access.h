// The handle-based file class of the program: 1-based byte positions, numeric results
// instead of errors, the first 2 GiB of a file addressed. Thread-safe; one instance serves
// the whole program. Reads and sizes take no lock: threads that check files side by side
// meet only when they open and close.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zefo {

using Bytes = std::vector<uint8_t>;

class FileAccess {
 public:
  // `lock_capacity` bounds the lock table (handles kept open until the object ends).
  explicit FileAccess(FileSystem* fs, size_t lock_capacity = 256);
  ~FileAccess();
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;

  FileSystem* fs() const { return fs_; }

  // create_option: 1 read, open existing; 2 write, open or create; 3 read and write, open or
  // create; 4 read and write, open existing; other values fail. share_access 1 to 4 names
  // what other openers may do; the host does not enforce it. Returns a handle > 0, or 0.
  int32_t VbOpenFile(const std::string& name, int create_option, int share_access);
  // Size in bytes (low 32 bits, signed), 0 on failure.
  int32_t VbFileLen(int32_t handle);
  // Reads length bytes at 1-based start into out. Returns the count read, or: -1 size
  // unreadable or negative, -2 empty file, -3 start beyond the end, -4 start not positive,
  // -5 length not positive, -6 length greater than the file size (the buffer is then empty).
  int32_t VbReadFileB(int32_t handle, int32_t start, int32_t length, Bytes* out);
  // Writes the first length bytes of in at 1-based start, extending the file. Returns the
  // count, or -1 start not positive, -2 length not positive, -3 buffer shorter than length.
  int32_t VbWriteFileB(int32_t handle, int32_t start, int32_t length, const Bytes& in);
  // Nonzero when the handle was open and is now closed.
  bool VbCloseFile(int32_t handle);

  // The open file's identity as it was opened, and now; false for a closed handle or when the
  // platform cannot tell.
  bool IdentityWhenOpened(int32_t handle, FileIdentity* out);
  bool Identity(int32_t handle, FileIdentity* out);

  // The open file's whole size (-1 when it cannot be told) and a plain read at a 0-based
  // offset (the count read, 0 at the end, -1 on error), beyond the first 2 GiB too: what the
  // stages after the checks read.
  int64_t Size(int32_t handle);
  int64_t ReadAt(int32_t handle, int64_t offset, void* buf, int64_t n);

  // Flushes a handle's written bytes to the storage device (for crash-safe writers).
  bool SyncFile(int32_t handle);

  // Opens the file (read, others may only write and delete) and keeps the handle in the lock
  // table until this object ends. False when it cannot be opened or the table is full.
  bool LockFile(const std::string& path);

  // Handles open now, lock table included (for tests and diagnostics).
  size_t OpenHandleCount() const;

 private:
  // Handle h lives in slot h - 1 of a table whose chunks never move, so that a slot is found
  // without the lock; a slot holds its file atomically.
  static constexpr size_t kChunkSlots = 1024, kMaxChunks = 4096;  // up to 4 Mi handles open
  // A slot to a cache line: threads using neighbouring handles do not share one.
  struct alignas(64) SlotLine {
    std::atomic<std::shared_ptr<File>> file;
  };
  struct Chunk {
    SlotLine files[kChunkSlots];
  };
  std::atomic<std::shared_ptr<File>>* Slot(int32_t handle) const;
  std::shared_ptr<File> Get(int32_t handle) const;

  FileSystem* const fs_;
  const size_t lock_capacity_;
  mutable std::mutex mu_;  // the free list, the lock table and new chunks
  std::array<std::atomic<Chunk*>, kMaxChunks> chunks_{};
  int32_t handles_made_ = 0;  // handles 1 .. handles_made_ have a slot
  std::vector<int32_t> free_;
  std::vector<int32_t> locks_;
};

}  // namespace zefo
