// Whole-file helpers over the file class: reads, existence tests, forced deletion, copies,
// crash-safe replacement, special folders, short and long paths, and the shell actions.
// None of them reports an error; failures give 0, false or empty text as stated.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_access.h"
#include "platform/shell.h"

namespace zefo {

// ReadFileText refuses files larger than this many bytes.
constexpr int32_t kMaxTextFileBytes = 140000000;

int32_t OpenFileForRead(FileAccess& fa, const std::string& path);  // option 1, share 4
int32_t FileLength(FileAccess& fa, int32_t handle);
void ReadBytes(FileAccess& fa, int32_t handle, int32_t start, int32_t length, Bytes* out);
void CloseFile(FileAccess& fa, int32_t handle);
// Opens with option 3 and share 4, writes the whole buffer at 1-based start, closes.
bool WriteBytesAt(FileAccess& fa, const std::string& path, int32_t start, const Bytes& bytes);
// The whole file, one character per byte; empty when it cannot be read or is larger than
// kMaxTextFileBytes. No handle stays open.
std::string ReadFileText(FileAccess& fa, const std::string& path);
// The same through a handle already open for reading.
std::string ReadHandleText(FileAccess& fa, int32_t handle);
// Opens with option 1 and share 4, takes the size, closes; 0 on failure.
int32_t FileLengthOfPath(FileAccess& fa, const std::string& path);

bool FileExists(FileSystem& fs, const std::string& path);    // exists and is not a folder
bool FolderExists(FileSystem& fs, const std::string& path);
bool PathExists(FileSystem& fs, const std::string& path);
// Makes folder and every missing folder above it (below the drive root); the folders it makes
// are private to the user when make_private. Failures are left to the caller's next step.
void CreateFolders(FileSystem& fs, const std::string& folder, bool make_private = false);
// Sets the attributes to none (no read-only, hidden, system or archive bit).
void ClearAttributes(FileSystem& fs, const std::string& path);
// Clears the attributes and deletes, retrying through the "\\.\" namespace; true when one
// delete succeeded and the file no longer exists.
bool DeleteFileForced(FileSystem& fs, const std::string& path);
// Copies over an existing destination; with delete_source, deletes the source (forced) only
// when the copy succeeded, so a failed move never loses the file. True when the copy worked.
bool CopyFileTo(FileSystem& fs, const std::string& from, const std::string& to, bool delete_source);
// Replaces the whole content of path with text (one byte per character): written to a new,
// uniquely named file beside it, flushed, then renamed over it, so that the target holds
// either the old or the new content at every moment. False when it could not be done
// (the target is then unchanged and no temporary file remains).
bool ReplaceFileText(FileAccess& fa, const std::string& path, const std::string& text);
// The same for bytes.
bool ReplaceFileBytes(FileAccess& fa, const std::string& path, const uint8_t* data, size_t size);
// The whole file as bytes; false when it cannot be read or is larger than limit bytes.
bool ReadFileBytes(FileAccess& fa, const std::string& path, Bytes* out, int32_t limit = kMaxTextFileBytes);

std::string SpecialFolder(FileSystem& fs, SpecialFolderId id);  // empty on failure
std::string ShortPathOf(FileSystem& fs, const std::string& path);  // empty on failure
std::string LongPathOf(FileSystem& fs, const std::string& path);   // unchanged on failure
// The host path of a row's machine path; an archive member's keeps its "|> " and member name.
// A path with no host path stays as it is.
std::string HostPathOfRow(FileSystem& fs, const std::string& machine_path);

// Shell actions: the file manager with the item selected, its properties dialog, and the
// sound app_folder\sounds\<name>.wav (nothing when missing).
void ExploreFile(FileSystem& fs, Shell& shell, const std::string& path);
void ShowFileProperties(FileSystem& fs, Shell& shell, const std::string& path);
void PlaySoundFile(FileSystem& fs, Sound& sound, const std::string& app_folder, const std::string& name);

// Text <-> bytes, one byte per character.
inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string ToText(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace zefo
