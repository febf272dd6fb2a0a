/*
 * Tests the drive lock on a TempMachine, whose drive C maps to a real folder, so std::filesystem
 * can inspect what the lock built. Each test starts from an empty root.
 */
#include "tools/disk_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_helpers.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

namespace fs = std::filesystem;

TEST(DiskLock, LockUnlockAndTheStatusOnARealDriveRoot) {
  TempMachine m;
  FileSystem& f = m.fs();
  EXPECT_EQ(LockStatus(f, "C:\\"), kStatusUnprotected);
  // The lock must be visible both through LockStatus and as real nested folders on disk.
  LockDrive(f, "C:\\");
  EXPECT_EQ(LockStatus(f, "C:\\"), kStatusProtectedByZefo);
  const fs::path top = fs::path(m.drive_c()) / "autorun.inf";
  EXPECT_TRUE(fs::is_directory(top / "aux" / "con" /
                               "nul.[ZEFO-Lock] This file finished Protect by ZEFO Antivirus Plus."))
      << "the last folder's name keeps its dot";
  EXPECT_EQ(f.GetAttributes("C:\\autorun.inf") & (attr::kSystem | attr::kHidden), attr::kSystem | attr::kHidden);
  const fs::path marker = fs::path(m.drive_c()) / "\xE2\x9C\x9A ZEFO Lock {Save File Here is Safe } \xE2\x9C\x9A";
  EXPECT_TRUE(fs::is_directory(marker));

  UnlockDrive(f, "C:\\");
  EXPECT_EQ(LockStatus(f, "C:\\"), kStatusUnprotected);
  EXPECT_FALSE(fs::exists(top));
  // UnlockDrive removes only the autorun.inf chain and leaves the marker folder in place.
  EXPECT_TRUE(fs::is_directory(marker)) << "the marker stays";
}

TEST(DiskLock, AFileNamedAutorunInfStaysAndBlocksTheLock) {
  TempMachine m;
  // A file already named autorun.inf makes the first CreateFolder fail, so no chain is built.
  m.Put("autorun.inf", "[autorun]\r\nopen=x.exe\r\n");
  LockDrive(m.fs(), "C:\\");
  EXPECT_EQ(LockStatus(m.fs(), "C:\\"), kStatusUnprotected);
  EXPECT_EQ(m.Get("autorun.inf"), "[autorun]\r\nopen=x.exe\r\n");
  UnlockDrive(m.fs(), "C:\\");
  // Unlock leaves the file as well, because it only removes autorun.inf when it is a folder.
  EXPECT_EQ(m.Get("autorun.inf"), "[autorun]\r\nopen=x.exe\r\n");
}

TEST(DiskLock, ForeignLocksAndTheOlderMarkerAreRecognised) {
  struct Case {
    const char* folder;
    const char* status;
  } cases[] = {
      {"autorun.inf/con/aux/nul.  This autorun.inf is LOCKED by SMAD\xCE\x94V to protect your Flash-Disk from virus "
       "infection.",
       kStatusProtected},
      {"autorun.inf/aux.morphost/data/nul. Folder ini sudah diproteksi Morphost Antivirus", kStatusProtected},
      {"autorun.inf/aux/con/nul.[Mublock] Folder sudah terproteksi oleh ZEFO Antivirus Plus [ZF-LOCK].",
       kStatusProtectedByZefo},
  };
  for (const Case& c : cases) {
    // A new machine for each case, so one case's folders cannot carry over into the next status
    // check.
    TempMachine m;
    // The foreign chain is built directly with std::filesystem and '/' separators, not through the
    // lock code.
    fs::create_directories(fs::path(m.drive_c()) / c.folder);
    EXPECT_EQ(LockStatus(m.fs(), "C:\\"), c.status) << c.folder;
    LockDrive(m.fs(), "C:\\");  // replaces a foreign lock by this program's
    EXPECT_EQ(LockStatus(m.fs(), "C:\\"), kStatusProtectedByZefo);
  }
}

TEST(DiskLock, OnlyDriveRootsAreLocked) {
  TempMachine m;
  // Includes a subfolder, a bare drive, drive A, a parent reference and a root that already
  // carries the literal prefix.
  for (const char* bad : {"C:\\x\\", "C:", "A:\\", "C:\\..\\", "\\\\?\\C:\\"}) {
    EXPECT_FALSE(IsLockableRoot(bad)) << bad;
    LockDrive(m.fs(), bad);
  }
  // No rejected root may leave autorun.inf behind on drive C.
  EXPECT_FALSE(fs::exists(fs::path(m.drive_c()) / "autorun.inf"));
  EXPECT_TRUE(IsLockableRoot("E:\\"));
}

}  // namespace
}  // namespace zefo
