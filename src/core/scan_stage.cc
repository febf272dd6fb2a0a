/*
 * Maps skip reasons to and from their shown names through one table, and gives stages an object's
 * bytes on demand. An ObjectBytes either wraps bytes held elsewhere (already loaded) or reads from
 * an open file handle. Head reads only a prefix into held_, and All reads the whole file into
 * held_ and points view_ at it. Once All succeeds or fails, later Head and All calls answer from
 * that result without reading again.
 */
#include "core/scan_stage.h"

#include <algorithm>
#include <array>

namespace zefo {
namespace {

struct ReasonName {
  SkipReason reason;
  const char* name;
};

// Both lookups scan this table in order, and each reason and each name appears once, so a name
// read back gives the reason it was written from.
constexpr std::array<ReasonName, 10> kReasonNames{{
    {SkipReason::kUnreadable, "Unreadable"},
    {SkipReason::kChanged, "Changed"},
    {SkipReason::kMaxRecursion, "MaxRecursion"},
    {SkipReason::kMaxFiles, "MaxFiles"},
    {SkipReason::kMaxFileSize, "MaxFileSize"},
    {SkipReason::kMaxScanSize, "MaxScanSize"},
    {SkipReason::kMaxScanTime, "MaxScanTime"},
    {SkipReason::kEncrypted, "Encrypted"},
    {SkipReason::kDamaged, "Damaged"},
    {SkipReason::kUnsupported, "Unsupported"},
}};

}  // namespace

const char* SkipReasonName(SkipReason reason) {
  for (const ReasonName& r : kReasonNames) {
    if (r.reason == reason) return r.name;
  }
  // A value missing from the table is shown with kUnsupported's name.
  return "Unsupported";
}

bool SkipReasonFromName(std::string_view name, SkipReason* out) {
  for (const ReasonName& r : kReasonNames) {
    if (name == r.name) {
      *out = r.reason;
      return true;
    }
  }
  return false;
}

// The size is asked once here; Head bounds its read by it and All sizes its buffer from it.
ObjectBytes::ObjectBytes(FileAccess* fa, int32_t handle) : fa_(fa), handle_(handle), size_(fa->Size(handle)) {}

std::string_view ObjectBytes::Head(size_t n) {
  // After a full load this slices view_; after a failed All, view_ is empty, so every later head
  // is empty.
  if (loaded_ || failed_ || !fa_) return view_.substr(0, std::min(n, view_.size()));
  // A held head that is long enough, or that already holds the whole known file, is reused without
  // reading; e.g. after Head(64), Head(16) returns the first 16 held bytes.
  if (held_.size() >= n || static_cast<int64_t>(held_.size()) == size_) {
    return std::string_view(held_).substr(0, std::min(n, held_.size()));
  }
  // With an unknown size, n bytes are attempted; otherwise no more than the file holds, e.g. size
  // 10 and n 64 give want 10.
  const size_t want = size_ < 0 ? n : static_cast<size_t>(std::min<int64_t>(size_, static_cast<int64_t>(n)));
  std::string head(want, '\0');
  size_t got = 0;
  while (got < want) {
    const int64_t r = fa_->ReadAt(handle_, static_cast<int64_t>(got), head.data() + got, static_cast<int64_t>(want - got));
    // A read of zero or less ends the loop, and the head is cut to what arrived, so a short file
    // yields a short view, not an error.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  head.resize(got);
  held_ = std::move(head);
  return held_;
}

bool ObjectBytes::All(std::string_view* out) {
  if (loaded_) {
    *out = view_;
    return true;
  }
  // Without a known size there is no buffer length to read into.
  if (failed_ || !fa_ || size_ < 0) {
    *out = std::string_view();
    return false;
  }
  // The file is read into memory rather than mapped: a file cut short by another program
  // while it is read is then a short read, not a fault of the process.
  std::string all(static_cast<size_t>(size_), '\0');
  size_t got = 0;
  while (got < all.size()) {
    const int64_t r = fa_->ReadAt(handle_, static_cast<int64_t>(got), all.data() + got, static_cast<int64_t>(all.size() - got));
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  // A short total marks failed_, so later calls return empty at once instead of reading again.
  if (got != all.size()) {
    failed_ = true;
    *out = std::string_view();
    return false;
  }
  // The whole file replaces any held head; view_ then points into held_ and stays valid while this
  // object lives.
  held_ = std::move(all);
  view_ = held_;
  loaded_ = true;
  *out = view_;
  return true;
}

}  // namespace zefo
