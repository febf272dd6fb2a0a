/*
 * Builds what the page's full and quick scans walk, and lists one folder's own files up to
 * kFolderListingLimit, giving none past that.
 */
#include "scan/scan_targets.h"

#include "core/file_helpers.h"

namespace zefo {

std::vector<std::string> BuildDriveList(FileSystem& fs, ResultList* dlock, const LockStatusFn& lock_status) {
  std::vector<std::string> drives;
  if (dlock) dlock->Clear();
  std::vector<std::pair<std::string, DriveType>> known;
  // Each letter's drive type is asked once and kept, so the three grouping passes below do not ask
  // again.
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    known.emplace_back(root, fs.GetDriveType(root));
  }
  for (DriveType type : {DriveType::kFixed, DriveType::kRemovable, DriveType::kOptical}) {
    for (const auto& [root, t] : known) {
      if (t != type) continue;
      drives.push_back(root);
      if (dlock && type != DriveType::kOptical) {
        ListRow row;
        row.text = root;
        row.sub_items = {lock_status ? lock_status(root) : std::string()};
        dlock->AddRow(std::move(row), kScrollAfterRows);
      }
    }
  }
  return drives;
}

std::vector<std::string> BuildQuickTargets(FileSystem& fs) {
  return {SpecialFolder(fs, SpecialFolderId::kProgramFiles), SpecialFolder(fs, SpecialFolderId::kWindows),
          SpecialFolder(fs, SpecialFolderId::kPersonal), SpecialFolder(fs, SpecialFolderId::kDownloads),
          SpecialFolder(fs, SpecialFolderId::kDesktop)};
}

int ListFolderFiles(FileSystem& fs, const std::string& folder, std::vector<std::string>* list,
                    const YieldHook& yield) {
  list->clear();
  std::string base = folder;
  if (base.empty() || base.back() != '\\') base += '\\';
  std::vector<FindData> entries;
  if (!fs.ListFolder(base, &entries, FileSystem::Listing::kKinds)) return 0;
  for (const FindData& e : entries) {
    // The name is cut at its first NUL character, if it has one.
    const std::string name = e.name.substr(0, e.name.find('\0'));
    // FileExists leaves folders out, and any entry that is no longer there as a file.
    if (name != "." && name != ".." && FileExists(fs, base + name)) {
      // Checked before adding, so exactly 1001 files are kept, and a 1002nd clears the list and
      // returns 0.
      if (static_cast<int>(list->size()) == kFolderListingLimit) {
        list->clear();
        return 0;
      }
      list->push_back(base + name);
    }
    // The yield runs after every entry, including "." and ".." and folders.
    if (yield) yield();
  }
  return static_cast<int>(list->size());
}

}  // namespace zefo
