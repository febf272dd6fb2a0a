// The file-system half of the platform layer. Everything above it speaks machine paths
// (drive letter, backslashes: "C:\dir\a.exe"); only implementations know host paths.
//
// Implementations are thread-safe: any method may be called from several threads at once.
// A path that misses by letter case is retried case-insensitively, as on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace zefo {

// Windows file attribute bits.
namespace attr {
constexpr uint32_t kReadOnly = 0x1;
constexpr uint32_t kHidden = 0x2;
constexpr uint32_t kSystem = 0x4;
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kArchive = 0x20;
constexpr uint32_t kNormal = 0x80;
constexpr uint32_t kReparsePoint = 0x400;
constexpr uint32_t kInvalid = 0xFFFFFFFF;
// The bits a caller may store (the others describe what the entry is).
constexpr uint32_t kStorable = kReadOnly | kHidden | kSystem | kArchive | 0x100 | 0x1000 | 0x2000;
}  // namespace attr

// Windows drive types (GetDriveType values).
enum class DriveType { kUnknown = 0, kNoRootDir = 1, kRemovable = 2, kFixed = 3, kRemote = 4, kOptical = 5 };

// kDesktop and kDownloads: the user's shell folders where downloaded and saved files land.
enum class SpecialFolderId { kPersonal, kWindows, kSystem, kProgramFiles, kStartup, kCommonStartup, kDesktop, kDownloads };

// What tells one state of a file from another without reading it: any write, rename,
// attribute change or replacement changes at least one field.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0, changed_ns = 0;  // since 1970, UTC
  // Whether the change time is set by this machine's kernel, so that nobody can make a new
  // state of the file look like an old one (local disk file systems; not FAT, network or
  // user-space ones). Told by FileSystem::Identify and ListForWalk, and by the identity of a
  // file as the file system opened it.
  bool trusted_times = false;
};

// Whether two identities are of the same file in the same state.
inline bool SameState(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified_ns == b.modified_ns &&
         a.changed_ns == b.changed_ns;
}

// One open regular file. Positions are 0-based byte offsets. One thread uses a File at a time.
class File {
 public:
  virtual ~File() = default;
  // The file's identity as it was opened, and as it is now; false when the platform cannot
  // tell it.
  virtual bool IdentityWhenOpened(FileIdentity*) { return false; }
  virtual bool Identity(FileIdentity*) { return false; }
  // Size in bytes, or -1 when it cannot be read.
  virtual int64_t Size() = 0;
  // Reads up to n bytes at offset into buf; returns the count read (0 at the end), -1 on error.
  virtual int64_t ReadAt(int64_t offset, void* buf, int64_t n) = 0;
  // Writes n bytes at offset, extending the file when needed; returns the count, -1 on error.
  virtual int64_t WriteAt(int64_t offset, const void* buf, int64_t n) = 0;
  // Cuts or extends the file to size bytes.
  virtual bool Truncate(int64_t size) = 0;
  // Flushes written data to the storage device.
  virtual bool Sync() = 0;
};

enum class Access { kRead, kWrite, kReadWrite };
enum class Disposition {
  kOpenExisting,  // fail when missing
  kOpenAlways,    // create when missing
  kCreateNew,     // create; fail when the name exists (exclusive creation)
};

// One entry of a folder listing.
struct FindData {
  std::string name;     // the entry's name, no folder part
  uint32_t attributes;  // attr:: bits; kDirectory for folders
  int64_t size;         // bytes, 0 for folders
  // A regular file's identity, told by ListForWalk (identified true) as the listing's folder
  // was open: asked relative to it, never by the file's whole path.
  bool identified = false;
  FileIdentity identity;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a regular file. Never blocks: folders, FIFOs, sockets and devices fail with kNotAFile.
  // With kOpenAlways or kCreateNew the parent folder must exist. A file whose read-only
  // attribute is set cannot be opened for writing (kAccessDenied).
  virtual Status OpenFile(const std::string& path, Access access, Disposition disposition,
                          std::unique_ptr<File>* result) = 0;

  // The identity of the regular file at path (links followed), without opening it; false
  // when there is none or the platform cannot tell it.
  virtual bool Identify(const std::string& path, FileIdentity* out) {
    (void)path, (void)out;
    return false;
  }

  // What a listing reports of each entry.
  enum class Listing {
    kFull,   // attributes and sizes
    kKinds,  // only kDirectory and kReparsePoint (others kNormal) and size -1: what a walk needs
  };
  // Lists the entries of a folder, without "." and "..". Links to folders are listed as
  // kReparsePoint without kDirectory, so that no walk follows them. Pseudo file systems
  // (process and kernel views) and folders that are another drive's root are left out.
  // Returns false (and an empty list) when the folder cannot be listed.
  virtual bool ListFolder(const std::string& path, std::vector<FindData>* entries,
                          Listing detail = Listing::kFull) = 0;

  // What a walk needs of a folder, in one open of it: the entries as ListFolder's kKinds
  // gives them, and with identities each regular file (or link to one) with its identity. Ok
  // with no entries for the folders a listing leaves out; kAccessDenied when the folder is there
  // and cannot be listed; kNotFound when it is gone or no folder. The folder is closed before
  // it returns.
  virtual Status ListForWalk(const std::string& path, std::vector<FindData>* entries, bool identities = true);

  // Attributes of a file or folder, attr::kInvalid when it does not exist. A link to a folder
  // answers kReparsePoint with kDirectory here (a listing shows it without kDirectory).
  virtual uint32_t GetAttributes(const std::string& path) = 0;
  // Stores the attr::kStorable bits of attributes (kNormal alone means none).
  virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;

  // Deletes a file; fails for folders and for files whose read-only attribute is set.
  virtual bool DeleteFile(const std::string& path) = 0;
  // Copies a file with its attributes; an existing destination is replaced unless
  // fail_if_exists. The destination appears whole or not at all.
  virtual bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) = 0;
  // Renames a file, replacing an existing destination file atomically when on one drive.
  virtual bool MoveFile(const std::string& from, const std::string& to) = 0;
  virtual bool CreateFolder(const std::string& path) = 0;
  virtual bool RemoveFolder(const std::string& path) = 0;
  // Lets only the owner read and write the file (and enter the folder); true where the
  // platform has no owners to keep apart.
  virtual bool MakePrivate(const std::string& path) {
    (void)path;
    return true;
  }

  // Drive letters 'A'..'Z' that exist, as a bit mask (bit 0 = A), as GetLogicalDrives.
  virtual uint32_t LogicalDrives() = 0;
  // Type of the drive whose root is "X:\".
  virtual DriveType GetDriveType(const std::string& root) = 0;

  // Path of a special folder, empty when unknown.
  virtual std::string SpecialFolder(SpecialFolderId id) = 0;
  // 8.3 form of an existing path, empty on failure.
  virtual std::string ShortPath(const std::string& path) = 0;
  // Long form of an existing path (short components expanded), empty on failure.
  virtual std::string LongPath(const std::string& path) = 0;

  // Host path <-> machine path, for command lines and printing. Empty when not mappable.
  virtual std::string ToMachinePath(const std::string& host_path) = 0;
  virtual std::string ToHostPath(const std::string& machine_path) = 0;
};

}  // namespace zefo
