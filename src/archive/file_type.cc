/*
 * Picks the reader for an archive and passes every request on to it. Get_Contents resets the kind,
 * and a name ending in .TAR is tried with the TAR reader first. Otherwise the first two bytes
 * choose ZIP or GZIP. Each reader is created on first use and shares the facade's environment and
 * state, and reader_ points at the one in use.
 */
#include "archive/file_type.h"

#include "archive/archive_input.h"
#include "platform/machine_path.h"

namespace zefo {

int16_t Cls_GetFileType::Get_Contents(const std::string& zip_name) {
  // Resetting the kind first means a failed or unknown file cannot report the previous archive's
  // members.
  state_.kind = kArchiveNone;
  if (zip_name.empty()) {
    reader_ = nullptr;
    return kArchiveNoName;
  }
  int16_t result = kArchiveOk;
  const std::string upper = AsciiUpper(zip_name);
  const bool tar_name = upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".TAR") == 0;
  // If the TAR reader rejects the file or finds nothing, the file is still identified by its magic
  // bytes.
  if (tar_name && Use(tar_)->Get_Contents(zip_name) == kArchiveOk && state_.kind != kArchiveNone) {
    return kArchiveOk;
  }
  uint8_t magic[2];
  bool readable;
  {
    ArchiveInput in(*env_.files, zip_name, env_.held);
    readable = in.ok();
    // A file shorter than 2 bytes gets zero magic and is treated as an unknown kind.
    if (readable && !in.Read(0, 2, magic)) magic[0] = magic[1] = 0;
  }
  if (!readable) {
    result = kArchiveFailed;
  } else if (magic[0] == 'P' && magic[1] == 'K') {
    if (Use(zip_)->Get_Contents(zip_name) == kArchiveFailed) result = kArchiveFailed;
  } else if (magic[0] == 0x1F && magic[1] == 0x8B) {
    if (Use(gzip_)->Get_Contents(zip_name) == kArchiveFailed) result = kArchiveFailed;
  } else {
    state_.kind = kArchiveNone;
    state_.entry_count = 0;
    result = kArchiveUnknownType;
  }
  // Without a reader, every forwarding accessor returns its empty default.
  if (state_.kind == kArchiveNone) reader_ = nullptr;
  return result;
}

int16_t Cls_GetFileType::UnPack(const std::vector<bool>& zipped_file, const std::string& to_path) {
  if (!reader_ || state_.kind == kArchiveNone) return kArchiveBadSelection;
  return reader_->UnPack(zipped_file, to_path);
}

}  // namespace zefo
