/*
 * Locks a drive root by building a chain of nested folders under autorun.inf that can only be made
 * and reached through literal paths, marks the folder system and hidden, and adds a marker folder
 * beside it. UnlockDrive removes the chain again. LockDrive calls UnlockDrive first, so an older
 * or foreign chain gives way to this program's. LockStatus only tests whether known folder paths
 * exist and never changes anything.
 */
#include "tools/disk_lock.h"

#include "core/file_helpers.h"

namespace zefo {
namespace {

// Texts with the heavy Greek cross (U+271A) and the Greek capital delta (U+0394), UTF-8.
constexpr char kCross[] = "\xE2\x9C\x9A";
constexpr char kDelta[] = "\xCE\x94";

// Built once on first use. The leading "nul." and the trailing dot survive only because every path
// goes through Literal.
const std::string& LastLockFolder() {
  static const std::string name = "nul.[ZEFO-Lock] This file finished Protect by ZEFO Antivirus Plus.";
  return name;
}

// The "\\?\" prefix turns off the platform's path normalisation, so reserved device names and
// trailing dots are taken as plain folder names.
std::string Literal(const std::string& root) { return "\\\\?\\" + root; }

std::string MarkerFolder(const std::string& root) {
  return Literal(root) + kCross + " ZEFO Lock {Save File Here is Safe } " + kCross;
}

}  // namespace

bool IsLockableRoot(const std::string& root) {
  // Exactly three characters with an upper-case letter from C to Z: "E:\" passes, while "A:\",
  // "c:\" and "C:" fail.
  return root.size() == 3 && root[0] >= 'C' && root[0] <= 'Z' && root[1] == ':' && root[2] == '\\';
}

// Clears a subfolder's attributes before going into it so that the later removal is not refused. A
// listing that fails still ends in an attempt to remove the folder itself.
bool RemoveFolderTree(FileSystem& fs, const std::string& folder) {
  std::vector<FindData> entries;
  if (fs.ListFolder(folder, &entries)) {
    for (const FindData& e : entries) {
      const std::string path = folder + "\\" + e.name;
      if (e.attributes & attr::kDirectory) {
        ClearAttributes(fs, path);
        RemoveFolderTree(fs, path);
      } else {
        DeleteFileForced(fs, path);
      }
    }
  }
  // Only the top folder's result is returned; anything left inside keeps it from being removed, so
  // that still shows up as false.
  return fs.RemoveFolder(folder);
}

void LockDrive(FileSystem& fs, const std::string& root) {
  if (!IsLockableRoot(root)) return;
  UnlockDrive(fs, root);
  const std::string top = Literal(root) + "autorun.inf";
  std::string path = top;
  bool made = true;
  // The empty first step creates autorun.inf itself; each later step goes one level deeper: aux,
  // then con, then the last folder.
  for (const std::string& next : {std::string(), std::string("\\aux"), std::string("\\con"), "\\" + LastLockFolder()}) {
    path += next;
    if (!fs.CreateFolder(path)) {
      made = false;  // e.g. a file autorun.inf is there: the chain ends
      break;
    }
  }
  // Also runs when a deeper step failed but the top folder exists. A file named autorun.inf
  // satisfies neither condition, so its attributes stay as they are.
  if (made || FolderExists(fs, top)) fs.SetAttributes(top, attr::kSystem | attr::kHidden);
  if (!FolderExists(fs, MarkerFolder(root))) fs.CreateFolder(MarkerFolder(root));
}

void UnlockDrive(FileSystem& fs, const std::string& root) {
  if (!IsLockableRoot(root)) return;
  const std::string top = Literal(root) + "autorun.inf";
  ClearAttributes(fs, top);
  // FolderExists keeps RemoveFolderTree away from a file of that name, although ClearAttributes
  // above has already run on it.
  if (FolderExists(fs, top)) RemoveFolderTree(fs, top);  // a file named autorun.inf stays
}

std::string LockStatus(FileSystem& fs, const std::string& root) {
  // Foreign locks give kStatusProtected; this program's current name or its older marker gives
  // kStatusProtectedByZefo. The checks run in order, and the first path found decides.
  const std::string base = Literal(root) + "autorun.inf\\";
  if (FolderExists(fs, base + "con\\aux\\nul.  This autorun.inf is LOCKED by SMAD" + kDelta +
                           "V to protect your Flash-Disk from virus infection.")) {
    return kStatusProtected;
  }
  if (FolderExists(fs, base + "aux.morphost\\data\\nul. Folder ini sudah diproteksi Morphost Antivirus")) {
    return kStatusProtected;
  }
  if (PathExists(fs, base + "aux\\con\\" + LastLockFolder()) ||
      PathExists(fs, base + "aux\\con\\nul.[Mublock] Folder sudah terproteksi oleh ZEFO Antivirus Plus [ZF-LOCK].")) {
    return kStatusProtectedByZefo;
  }
  return kStatusUnprotected;
}

}  // namespace zefo
