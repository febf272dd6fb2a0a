/*
 * Gathers each member of a container while it is read and hands it to the StageContext, with
 * bounded memory. MemberBuffer keeps bytes in a string until kMemberMemoryBytes would be passed.
 * It then moves them to an unlinked temporary file, writes the rest there, and maps the file
 * read-only for the hand-out; the one file is truncated and reused from member to member.
 * MemberOut adds the per-member limit and the call order Begin, Append, then Finish, FinishPart or
 * Drop.
 */
#include "unpack/member_out.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace zefo {
namespace {

// An unlinked temporary file in $TMPDIR (else /tmp); -1 when none can be made.
int TemporaryFile() {
  const char* dir = getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
#ifdef O_TMPFILE
  // Where O_TMPFILE is refused, a named file is made and unlinked at once, so either way it goes
  // away when the descriptor is closed.
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string pattern = folder + "/zefo-unpack-XXXXXX";
  const int made = mkostemp(pattern.data(), O_CLOEXEC);
  if (made < 0) return -1;
  unlink(pattern.c_str());
  return made;
}

// Loops over short writes and retries on EINTR. An error or a zero-byte write returns false.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

MemberBuffer::~MemberBuffer() {
  Reset();
  if (fd_ >= 0) close(fd_);
}

void MemberBuffer::Reset() {
  if (map_) munmap(map_, map_size_);
  map_ = nullptr;
  map_size_ = 0;
  memory_.clear();
  // Capacity up to 8 MiB (a quarter of the memory limit) is kept for the next member; larger
  // capacity is freed.
  if (memory_.capacity() > kMemberMemoryBytes / 4) std::string().swap(memory_);
  // The file stays open for the next member. The offset returns to 0 because writes go at the
  // current offset.
  if (fd_ >= 0 && ftruncate(fd_, 0) == 0) lseek(fd_, 0, SEEK_SET);
  size_ = 0;
}

bool MemberBuffer::Spill() {
  if (fd_ < 0) fd_ = TemporaryFile();
  if (fd_ < 0) return false;
  if (!WriteAll(fd_, memory_.data(), memory_.size())) return false;
  std::string().swap(memory_);
  return true;
}

bool MemberBuffer::Append(const void* data, size_t n) {
  if (n == 0) return true;
  // In memory, size_ equals memory_.size(). After a spill, memory_ is empty and size_ is larger.
  const bool spilled = size_ > static_cast<int64_t>(memory_.size());
  // Example: with 30 MiB held, adding 4 MiB would pass 32 MiB. The 30 MiB go to the file first,
  // then the 4 MiB.
  if (!spilled && static_cast<int64_t>(memory_.size() + n) <= kMemberMemoryBytes) {
    memory_.append(static_cast<const char*>(data), n);
    size_ += static_cast<int64_t>(n);
    return true;
  }
  if (!spilled && !Spill()) return false;
  if (!WriteAll(fd_, static_cast<const char*>(data), n)) return false;
  size_ += static_cast<int64_t>(n);
  return true;
}

// The file is mapped once, at its size then, so View must follow the last Append.
bool MemberBuffer::View(std::string_view* out) {
  if (size_ == static_cast<int64_t>(memory_.size())) {
    *out = memory_;
    return true;
  }
  if (!map_) {
    void* m = mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (m == MAP_FAILED) return false;
    map_ = m;
    map_size_ = static_cast<size_t>(size_);
  }
  *out = std::string_view(static_cast<const char*>(map_), map_size_);
  return true;
}

MemberOut::MemberOut(const ScanObject& container, StageContext& context) : container_(container), context_(context) {
  const ScanLimits& limits = context.stage_options().limits;
  max_member_ = limits.max_file_size;
  // A bomb: far more bytes out than the container holds.
  const int64_t size = container.bytes ? container.bytes->size() : -1;
  if (size > 0) {
    // Example: a 1 MiB container allows 250 MiB, and a 64 KiB one 16 MiB, raised to the 32 MiB
    // floor. The lower of this and max_file_size applies.
    const int64_t by_ratio = std::max(kRatioFloorBytes, size > INT64_MAX / kMaxRatio ? INT64_MAX : size * kMaxRatio);
    if (max_member_ <= 0 || by_ratio < max_member_) max_member_ = by_ratio;
  }
}

void MemberOut::Mark(const std::string& name, SkipReason reason) {
  ScanObject member;
  member.path = container_.path + "|> " + name;
  member.name = name;
  member.depth = container_.depth + 1;
  // The member's bytes point at a local that lives only through the Incomplete call.
  ObjectBytes none{std::string_view()};
  member.bytes = &none;
  context_.Incomplete(member, reason);
}

// Only max_file_size is checked here, not the ratio; -1 always passes.
bool MemberOut::Admit(const std::string& name, int64_t announced) {
  const int64_t limit = context_.stage_options().limits.max_file_size;
  if (limit > 0 && announced > limit) {
    Mark(name, SkipReason::kMaxFileSize);
    return false;
  }
  return true;
}

void MemberOut::Begin(const std::string& name) {
  buffer_.Reset();
  name_ = name;
  cut_ = false;
}

bool MemberOut::Append(const void* data, size_t n) {
  if (cut_) return false;
  // Checked before buffering, so a member never holds more than max_member_ bytes. Breaking the
  // ratio is also marked MaxFileSize.
  if (max_member_ > 0 && buffer_.size() + static_cast<int64_t>(n) > max_member_) {
    cut_ = true;
    Mark(name_, SkipReason::kMaxFileSize);
    return false;
  }
  if (!buffer_.Append(data, n)) {
    cut_ = true;
    Mark(name_, SkipReason::kUnreadable);
    return false;
  }
  return true;
}

bool MemberOut::Finish(const std::string& kind) {
  if (cut_) {
    buffer_.Reset();
    return !context_.Ended();
  }
  std::string_view view;
  if (!buffer_.View(&view)) {
    Mark(name_, SkipReason::kUnreadable);
    buffer_.Reset();
    return !context_.Ended();
  }
  const bool on = context_.HandOut(container_, name_, view, kind);
  // Reset comes after HandOut because the view points into the buffer.
  buffer_.Reset();
  return on;
}

// A later Finish or FinishPart then hands out nothing and marks nothing.
void MemberOut::Drop() {
  buffer_.Reset();
  cut_ = true;
}

bool MemberOut::FinishPart() {
  if (cut_ || buffer_.size() == 0) {
    buffer_.Reset();
    return !context_.Ended();
  }
  return Finish();
}

bool MemberOut::Whole(const std::string& name, std::string_view bytes, const std::string& kind) {
  return context_.HandOut(container_, name, bytes, kind);
}

}  // namespace zefo
