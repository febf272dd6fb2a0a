/*
 * Maps positive integer handles to open host files and serves the 1-based, numeric-result file
 * calls on them. VbOpenFile opens the file, then under mu_ takes a reused or new handle and stores
 * the file in that handle's slot; VbCloseFile empties the slot and puts the handle on the free
 * list. Other calls find the slot through Slot and Get without the mutex and hold their own
 * shared_ptr, so a file closed meanwhile lives until they finish.
 */
#include "core/file_access.h"

namespace zefo {
namespace {

// The low 32 bits of a size, as the signed value the program sees.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

FileAccess::FileAccess(FileSystem* fs, size_t lock_capacity) : fs_(fs), lock_capacity_(lock_capacity) {}

FileAccess::~FileAccess() {
  // Deleting a chunk destroys its slots, which releases the files still held there, lock-table
  // handles included.
  for (std::atomic<Chunk*>& c : chunks_) delete c.load();
}

int32_t FileAccess::VbOpenFile(const std::string& name, int create_option, int share_access) {
  Access access;
  Disposition disposition;
  switch (create_option) {
    case 1: access = Access::kRead; disposition = Disposition::kOpenExisting; break;
    case 2: access = Access::kWrite; disposition = Disposition::kOpenAlways; break;
    case 3: access = Access::kReadWrite; disposition = Disposition::kOpenAlways; break;
    case 4: access = Access::kReadWrite; disposition = Disposition::kOpenExisting; break;
    default: return 0;
  }
  std::unique_ptr<File> file;
  // The host open runs before mu_ is taken, so a slow open does not hold up other threads that
  // open or close.
  if (!fs_->OpenFile(name, access, disposition, &file).ok()) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  int32_t h;
  if (!free_.empty()) {
    h = free_.back();
    free_.pop_back();
  } else {
    const size_t index = static_cast<size_t>(handles_made_);
    if (index >= kChunkSlots * kMaxChunks) return 0;
    // A chunk is made when the next handle is the first of its 1024 slots. With 1024 handles made,
    // index 1024 creates chunks_[1] and handle 1025 lands in its slot 0. The release store pairs
    // with the acquire load in Slot.
    if (index % kChunkSlots == 0) chunks_[index / kChunkSlots].store(new Chunk, std::memory_order_release);
    h = ++handles_made_;
  }
  Slot(h)->store(std::shared_ptr<File>(std::move(file)), std::memory_order_release);
  return h;
}

std::atomic<std::shared_ptr<File>>* FileAccess::Slot(int32_t handle) const {
  // Handle h uses index h - 1. A handle of 0 or below, one beyond the table, or one in a chunk not
  // yet made has no slot.
  if (handle <= 0) return nullptr;
  const size_t index = static_cast<size_t>(handle) - 1;
  if (index >= kChunkSlots * kMaxChunks) return nullptr;
  Chunk* c = chunks_[index / kChunkSlots].load(std::memory_order_acquire);
  return c ? &c->files[index % kChunkSlots].file : nullptr;
}

std::shared_ptr<File> FileAccess::Get(int32_t handle) const {
  std::atomic<std::shared_ptr<File>>* slot = Slot(handle);
  return slot ? slot->load(std::memory_order_acquire) : nullptr;
}

int32_t FileAccess::VbFileLen(int32_t handle) {
  std::shared_ptr<File> f = Get(handle);
  if (!f) return 0;
  int64_t size = f->Size();
  // Sizes of 2 GiB and more wrap: 0x100000005 gives 5, and 0x80000000 gives a negative value.
  return size < 0 ? 0 : Low32(size);
}

bool FileAccess::Identity(int32_t handle, FileIdentity* out) {
  std::shared_ptr<File> f = Get(handle);
  return f && f->Identity(out);
}

bool FileAccess::IdentityWhenOpened(int32_t handle, FileIdentity* out) {
  std::shared_ptr<File> f = Get(handle);
  return f && f->IdentityWhenOpened(out);
}

int64_t FileAccess::Size(int32_t handle) {
  std::shared_ptr<File> f = Get(handle);
  return f ? f->Size() : -1;
}

int64_t FileAccess::ReadAt(int32_t handle, int64_t offset, void* buf, int64_t n) {
  std::shared_ptr<File> f = Get(handle);
  return f ? f->ReadAt(offset, buf, n) : -1;
}

int32_t FileAccess::VbReadFileB(int32_t handle, int32_t start, int32_t length, Bytes* out) {
  out->clear();
  std::shared_ptr<File> f = Get(handle);
  int64_t real = f ? f->Size() : -1;
  // The checks run in this order, so when several fail, the first one's code is returned. s is the
  // wrapped 32-bit size, so a file whose size has bit 31 set gives -1.
  int32_t s = real < 0 ? -1 : Low32(real);
  if (s < 0) return -1;
  if (s == 0) return -2;
  if (s < start) return -3;
  if (start <= 0) return -4;
  if (length <= 0) return -5;
  if (s < length) return -6;
  out->assign(static_cast<size_t>(length), 0);
  // Reads at 0-based start - 1. A short read shrinks out to the count read, and a read error
  // leaves it empty with result 0. Twelve bytes, start 8, length 10 gives 5.
  int64_t got = f->ReadAt(static_cast<int64_t>(start) - 1, out->data(), length);
  if (got < 0) got = 0;
  out->resize(static_cast<size_t>(got));
  return static_cast<int32_t>(got);
}

int32_t FileAccess::VbWriteFileB(int32_t handle, int32_t start, int32_t length, const Bytes& in) {
  if (start <= 0) return -1;
  if (length <= 0) return -2;
  if (in.size() < static_cast<size_t>(length)) return -3;
  std::shared_ptr<File> f = Get(handle);
  if (!f) return 0;
  int64_t put = f->WriteAt(static_cast<int64_t>(start) - 1, in.data(), length);
  return put < 0 ? 0 : static_cast<int32_t>(put);
}

bool FileAccess::VbCloseFile(int32_t handle) {
  std::shared_ptr<File> f;  // the host file closes when the last user lets go of it
  std::lock_guard<std::mutex> lock(mu_);
  // The handle is checked under mu_ against handles_made_. exchange makes a second close of the
  // same handle return false. f is declared before the lock, so the file is dropped only after mu_
  // is released.
  std::atomic<std::shared_ptr<File>>* slot = handle <= handles_made_ ? Slot(handle) : nullptr;
  if (!slot || !(f = slot->exchange(nullptr, std::memory_order_acq_rel))) return false;
  free_.push_back(handle);
  return true;
}

bool FileAccess::SyncFile(int32_t handle) {
  std::shared_ptr<File> f = Get(handle);
  return f && f->Sync();
}

bool FileAccess::LockFile(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // This first check avoids opening a file that could not be kept. mu_ is released during the
    // open, so the table is checked again below.
    if (locks_.size() >= lock_capacity_) return false;
  }
  int32_t h = VbOpenFile(path, 1, 2);
  if (h == 0) return false;
  std::lock_guard<std::mutex> lock(mu_);
  if (locks_.size() >= lock_capacity_) {  // filled by another thread meanwhile
    Slot(h)->store(nullptr);
    free_.push_back(h);
    return false;
  }
  locks_.push_back(h);
  return true;
}

size_t FileAccess::OpenHandleCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<size_t>(handles_made_) - free_.size();
}

}  // namespace zefo
