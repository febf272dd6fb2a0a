// Hands out the members of one container, each read in pieces: up to kMemberMemoryBytes in
// memory, beyond that in an unlinked temporary file mapped read-only for the hand-out, so
// that memory stays bounded whatever a member claims. Keeps the per-member limits: a member
// announced over MaxFileSize is refused before it is read, one that grows past it (or past
// kMaxRatio times its container's size, a bomb) is cut off and marked, never handed out
// as if whole. One per container's Open, on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/scan_stage.h"

namespace zefo {

constexpr int64_t kMemberMemoryBytes = 32LL * 1024 * 1024;
// A member may be at most this many times its container's size, once past kRatioFloorBytes.
constexpr int64_t kMaxRatio = 250;
constexpr int64_t kRatioFloorBytes = 32LL * 1024 * 1024;

// The member's bytes as they are read: in memory, then in a temporary file.
class MemberBuffer {
 public:
  MemberBuffer() = default;
  ~MemberBuffer();
  MemberBuffer(const MemberBuffer&) = delete;
  MemberBuffer& operator=(const MemberBuffer&) = delete;

  // Empties the buffer for the next member.
  void Reset();
  // False when the temporary file cannot be written.
  bool Append(const void* data, size_t n);
  int64_t size() const { return size_; }
  // Every byte appended, valid until Reset; false when the file cannot be mapped.
  bool View(std::string_view* out);

 private:
  bool Spill();
  std::string memory_;
  int fd_ = -1;
  void* map_ = nullptr;
  size_t map_size_ = 0;
  int64_t size_ = 0;
};

class MemberOut {
 public:
  MemberOut(const ScanObject& container, StageContext& context);

  // Marks the member `name` of the container not fully scanned.
  void Mark(const std::string& name, SkipReason reason);
  // Whether a member announced as `announced` bytes (-1: not said) may be read; marks it
  // MaxFileSize when not.
  bool Admit(const std::string& name, int64_t announced);
  // Starts a member.
  void Begin(const std::string& name);
  // Adds bytes of the member begun; false when it must not be read further (a limit, the
  // temporary file): the member is then marked and Finish hands out nothing.
  bool Append(const void* data, size_t n);
  // Hands out the member begun, unless it was cut off. False when the file's scan ended.
  bool Finish(const std::string& kind = std::string());
  // Drops the member begun without handing it out.
  void Drop();
  // Hands out what was read of a member that could not be read to its end (nothing when
  // nothing was read); false when the file's scan ended.
  bool FinishPart();
  // Hands out bytes held whole.
  bool Whole(const std::string& name, std::string_view bytes, const std::string& kind = std::string());
  // Whether the member begun was cut off (and marked) or dropped.
  bool cut() const { return cut_; }
  // The file's scan has ended (a name found, a limit of the file, the time).
  bool Ended() const { return context_.Ended(); }

  StageContext& context() { return context_; }
  const ScanObject& container() const { return container_; }

 private:
  const ScanObject& container_;
  StageContext& context_;
  int64_t max_member_ = 0;  // 0: no limit
  MemberBuffer buffer_;
  std::string name_;
  bool cut_ = false;
};

}  // namespace zefo
