/*
 * Builds whole-file and path helpers from FileAccess calls and direct FileSystem calls. Helpers
 * that open a handle use fixed options (1 with share 4 to read, 3 with share 4 to write) and close
 * it before returning. ReplaceFileBytes writes a temporary file and moves it over the target. The
 * shell and sound helpers convert to a host path first and do nothing when there is none.
 */
#include "core/file_helpers.h"

#include <atomic>
#include <chrono>

#include "core/path_text.h"
#include "platform/machine_path.h"

namespace zefo {

int32_t OpenFileForRead(FileAccess& fa, const std::string& path) { return fa.VbOpenFile(path, 1, 4); }

int32_t FileLength(FileAccess& fa, int32_t handle) { return fa.VbFileLen(handle); }

void ReadBytes(FileAccess& fa, int32_t handle, int32_t start, int32_t length, Bytes* out) {
  fa.VbReadFileB(handle, start, length, out);
}

void CloseFile(FileAccess& fa, int32_t handle) { fa.VbCloseFile(handle); }

bool WriteBytesAt(FileAccess& fa, const std::string& path, int32_t start, const Bytes& bytes) {
  int32_t h = fa.VbOpenFile(path, 3, 4);
  if (h == 0) return false;
  // An empty buffer is not written, since VbWriteFileB refuses a length of 0. The file was still
  // opened with option 3, so it exists afterwards.
  if (!bytes.empty()) fa.VbWriteFileB(h, start, static_cast<int32_t>(bytes.size()), bytes);
  fa.VbCloseFile(h);
  return true;
}

std::string ReadFileText(FileAccess& fa, const std::string& path) {
  int32_t h = OpenFileForRead(fa, path);
  if (h == 0) return std::string();
  std::string text = ReadHandleText(fa, h);
  fa.VbCloseFile(h);
  return text;
}

std::string ReadHandleText(FileAccess& fa, int32_t handle) {
  std::string text;
  const int32_t size = fa.VbFileLen(handle);
  // A size of 0, a negative wrapped size, or a size above the limit gives empty text.
  if (size > 0 && size <= kMaxTextFileBytes) {
    Bytes buf;
    fa.VbReadFileB(handle, 1, size, &buf);
    text.assign(buf.begin(), buf.end());
  }
  return text;
}

int32_t FileLengthOfPath(FileAccess& fa, const std::string& path) {
  int32_t h = fa.VbOpenFile(path, 1, 4);
  if (h == 0) return 0;
  int32_t size = fa.VbFileLen(h);
  fa.VbCloseFile(h);
  return size;
}

bool FileExists(FileSystem& fs, const std::string& path) {
  uint32_t a = fs.GetAttributes(path);
  return a != attr::kInvalid && !(a & attr::kDirectory);
}

bool FolderExists(FileSystem& fs, const std::string& path) {
  uint32_t a = fs.GetAttributes(path);
  return a != attr::kInvalid && (a & attr::kDirectory);
}

bool PathExists(FileSystem& fs, const std::string& path) { return fs.GetAttributes(path) != attr::kInvalid; }

void CreateFolders(FileSystem& fs, const std::string& folder, bool make_private) {
  // The search starts at index 3 to skip the drive root. For "C:\a\b" it makes "C:\a", then the
  // whole path once find returns npos. Only folders this call created are made private.
  for (size_t p = folder.find('\\', 3);; p = folder.find('\\', p + 1)) {
    const std::string part = folder.substr(0, p);
    if (!PathExists(fs, part) && fs.CreateFolder(part) && make_private) fs.MakePrivate(part);
    if (p == std::string::npos) return;
  }
}

void ClearAttributes(FileSystem& fs, const std::string& path) { fs.SetAttributes(path, 0); }

bool DeleteFileForced(FileSystem& fs, const std::string& path) {
  ClearAttributes(fs, path);
  // The second delete is tried only when the first fails. Success also needs FileExists to find no
  // file afterwards.
  bool deleted = fs.DeleteFile(path) || fs.DeleteFile("\\\\.\\" + path);
  return deleted && !FileExists(fs, path);
}

bool CopyFileTo(FileSystem& fs, const std::string& from, const std::string& to, bool delete_source) {
  if (!fs.CopyFile(from, to, false)) return false;
  // The result of deleting the source is ignored; only the copy is reported.
  if (delete_source) DeleteFileForced(fs, from);
  return true;
}

bool ReplaceFileText(FileAccess& fa, const std::string& path, const std::string& text) {
  return ReplaceFileBytes(fa, path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool ReadFileBytes(FileAccess& fa, const std::string& path, Bytes* out, int32_t limit) {
  out->clear();
  int32_t h = OpenFileForRead(fa, path);
  if (h == 0) return false;
  const int32_t size = fa.VbFileLen(h);
  // A negative wrapped size or one above limit fails. An empty file succeeds with an empty buffer,
  // and a short read fails and clears it.
  bool ok = size >= 0 && size <= limit;
  if (ok && size > 0) ok = fa.VbReadFileB(h, 1, size, out) == size;
  fa.VbCloseFile(h);
  if (!ok) out->clear();
  return ok;
}

bool ReplaceFileBytes(FileAccess& fa, const std::string& path, const uint8_t* data, size_t size) {
  FileSystem& fs = *fa.fs();
  uint32_t a = fs.GetAttributes(path);
  // A missing target is allowed. A read-only file or a folder is refused before anything is
  // written.
  if (a != attr::kInvalid && (a & (attr::kReadOnly | attr::kDirectory))) return false;
  // A name no other writer uses: this process's counter and the clock.
  static std::atomic<uint64_t> counter{0};
  const uint64_t stamp =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (counter++ << 40);
  std::string tmp;
  std::unique_ptr<File> file;
  // Up to 100 names, stamp, stamp + 1 and so on, are tried. kCreateNew reports kAlreadyExists for
  // a taken name, which moves on to the next; any other failure ends the call with nothing
  // created.
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    tmp = path + "." + std::to_string(stamp + static_cast<uint64_t>(attempt)) + ".tmp";
    Status s = fs.OpenFile(tmp, Access::kWrite, Disposition::kCreateNew, &file);
    if (!s.ok() && s.code() != Status::Code::kAlreadyExists) return false;
  }
  if (!file) return false;
  bool ok = file->WriteAt(0, data, static_cast<int64_t>(size)) == static_cast<int64_t>(size);
  ok = ok && file->Sync();
  // The temporary file is closed before the move, and only after its bytes were written in full
  // and synced.
  file.reset();
  ok = ok && fs.MoveFile(tmp, path);
  // Any failure after the temporary file was created removes it, so the target keeps its old
  // content.
  if (!ok) fs.DeleteFile(tmp);
  return ok;
}

std::string SpecialFolder(FileSystem& fs, SpecialFolderId id) { return fs.SpecialFolder(id); }

std::string ShortPathOf(FileSystem& fs, const std::string& path) { return fs.ShortPath(path); }

std::string HostPathOfRow(FileSystem& fs, const std::string& machine_path) {
  const size_t member = machine_path.find("|> ");
  const std::string file = machine_path.substr(0, member);
  std::string host = fs.ToHostPath(file);
  if (host.empty()) host = file;
  // For "C:\a.zip|> x.txt", only "C:\a.zip" is converted and "|> x.txt" is appended back.
  // substr(0, npos) keeps the whole path when there is no member.
  return member == std::string::npos ? host : host + machine_path.substr(member);
}

std::string LongPathOf(FileSystem& fs, const std::string& path) {
  std::string l = fs.LongPath(path);
  return l.empty() ? path : l;
}

void ExploreFile(FileSystem& fs, Shell& shell, const std::string& path) {
  std::string host = fs.ToHostPath(path);
  if (!host.empty()) shell.ShowItemInFolder(host);
}

void ShowFileProperties(FileSystem& fs, Shell& shell, const std::string& path) {
  std::string host = fs.ToHostPath(path);
  if (!host.empty()) shell.ShowItemProperties(host);
}

void PlaySoundFile(FileSystem& fs, Sound& sound, const std::string& app_folder, const std::string& name) {
  std::string host = fs.ToHostPath(app_folder + "\\sounds\\" + name + ".wav");
  if (!host.empty()) sound.PlayWaveAsync(host);
}

}  // namespace zefo
