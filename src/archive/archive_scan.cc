/*
 * Decides whether a file can be scanned as an archive and, if so, walks its members. ScanArchive
 * takes the file's length from the handle already held for that path or from the path itself, and
 * passes over files above the size limit. It then opens the file through the facade and unpacks
 * each member in turn. A selection vector has exactly one member flagged on each call.
 */
#include "archive/archive_scan.h"

#include "core/file_helpers.h"

namespace zefo {

bool ScanArchive(Cls_GetFileType& archive, const std::string& path, const ArchiveSkipFn& skipped) {
  const ArchiveEnvironment& env = archive.environment();
  // The held handle is used only when it belongs to this same path; otherwise the length comes
  // from the path.
  const int32_t size = env.held.handle != 0 && env.held.path == path ? env.files->VbFileLen(env.held.handle)
                                                                       : FileLengthOfPath(*env.files, path);
  if (size > kMaxScannedArchiveBytes) {
    if (skipped) skipped(std::string(), "MaxFileSize");
    return true;
  }
  // An unknown kind is not a failure here: it leaves FileCount at 0, so the loop is skipped and
  // the result is true.
  if (archive.Get_Contents(path) == kArchiveFailed) return false;
  const int32_t count = archive.FileCount();
  archive.state().report_path = path;
  // Members are numbered from 1, so index 0 is allocated but never set.
  std::vector<bool> flags(static_cast<size_t>(count) + 1, false);
  for (int32_t i = 1; i <= count; ++i) {
    // Encrypted members are reported but still unpacked.
    if (skipped && archive.Encrypted(i) && !archive.IsDir(i)) skipped(archive.FileName(i), "Encrypted");
    flags[static_cast<size_t>(i)] = true;
    const int16_t r = archive.UnPack(flags, "");
    // The flag is cleared again so that the next call unpacks only the next member.
    flags[static_cast<size_t>(i)] = false;
    if (r == kArchiveFailed) return false;
  }
  return true;
}

}  // namespace zefo
