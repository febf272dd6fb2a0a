/*
 * Tests MountTable parsing and lookup, and ClassifyMount against a fake sysfs tree built in a
 * temporary folder. Also tests DriveMap's letters for a stick that appears in one mount table and
 * is gone from the next.
 */
#include "platform/linux/drive_map.h"
#include "platform/linux/mounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zefo {
namespace {

// There are eleven lines, and the last has too few fields, so Parse keeps ten entries. \040 is an
// escaped space.
constexpr char kMountInfo[] =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "23 22 0:5 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:21 / /sys rw - sysfs sysfs rw\n"
    "30 22 8:17 / /media/alice/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
    "31 22 11:0 / /mnt/cd ro - iso9660 /dev/sr0 ro\n"
    "32 22 0:50 / /mnt/share rw - cifs //server/share rw\n"
    "33 22 8:33 / /mnt/usb rw - ext4 /dev/sdc1 rw\n"
    "34 22 8:1 / /mnt/disk rw - ext4 /dev/sda1 rw\n"
    "35 22 8:49 / /mnt/stick rw - exfat /dev/sdd1 rw\n"
    "36 22 179:1 / /mnt/card rw - vfat /dev/mmcblk0p1 rw\n"
    "malformed line\n";

TEST(MountTableTest, ParsesAndFindsTheHoldingMount) {
  MountTable t = MountTable::Parse(kMountInfo);
  ASSERT_EQ(t.entries().size(), 10u);
  EXPECT_EQ(t.entries()[3].mount_point, "/media/alice/USB STICK");
  EXPECT_EQ(t.Find("/proc/1/root")->fs_type, "proc");
  // "/processes" merely starts with "/proc", so the root mount holds it.
  EXPECT_EQ(t.Find("/processes")->fs_type, "ext4");
  EXPECT_EQ(t.Find("/media/alice/USB STICK/a.exe")->fs_type, "vfat");
  EXPECT_EQ(t.AtPoint("/sys")->fs_type, "sysfs");
  // AtPoint matches whole mount points only, never a path below one.
  EXPECT_EQ(t.AtPoint("/sys/x"), nullptr);
}

TEST(MountTableTest, ClassifiesDrives) {
  // A fake sysfs: sdc is removable, sda is not; partitions sit below their disks.
  std::filesystem::path sys = std::filesystem::temp_directory_path() / ("zefo-sys-" + std::to_string(getpid()));
  // Each dev/block/<major:minor> links to a partition folder inside its disk folder, so
  // "../removable" reaches the disk's flag: 8:33 reads sdc's 1, and 8:1 reads sda's 0.
  for (auto [dev, disk, flag] : {std::tuple{"8:33", "sdc", 1}, std::tuple{"8:1", "sda", 0}}) {
    std::filesystem::create_directories(sys / "block" / disk / (std::string(disk) + "1"));
    std::ofstream(sys / "block" / disk / "removable") << flag << "\n";
    std::filesystem::create_directories(sys / "dev/block");
    std::filesystem::create_directory_symlink(sys / "block" / disk / (std::string(disk) + "1"),
                                              sys / "dev/block" / dev);
  }
  // A USB stick that says it is not removable, and an SD card.
  const auto usb = sys / "devices/pci0000:00/usb2/2-1/2-1:1.0/host6/block/sdd";
  // The resolved path of 8:49 contains "/usb2", which makes the stick removable even though its
  // flag says 0.
  std::filesystem::create_directories(usb / "sdd1");
  std::ofstream(usb / "removable") << "0\n";
  std::filesystem::create_directory_symlink(usb / "sdd1", sys / "dev/block/8:49");
  const auto card = sys / "devices/platform/mmc_host/mmc0/mmc0:1/block/mmcblk0";
  std::filesystem::create_directories(card / "mmcblk0p1");
  // The card's type sits in its disk's device folder, which is reached through "../device/type".
  std::filesystem::create_directories(card / "device");
  std::ofstream(card / "device/type") << "SD\n";
  std::filesystem::create_directory_symlink(card / "mmcblk0p1", sys / "dev/block/179:1");
  MountTable t = MountTable::Parse(kMountInfo);
  EXPECT_EQ(ClassifyMount(*t.AtPoint("/mnt/stick"), sys.string()), DriveType::kRemovable);
  EXPECT_EQ(ClassifyMount(*t.AtPoint("/mnt/card"), sys.string()), DriveType::kRemovable);
  // Root is 254:0, which has no entry in the fake sysfs, so every read fails and it stays fixed.
  EXPECT_EQ(ClassifyMount(*t.AtPoint("/"), sys.string()), DriveType::kFixed);
  // The /media rule alone decides this one, since 8:17 has no fake sysfs entry.
  EXPECT_EQ(ClassifyMount(*t.AtPoint("/media/alice/USB STICK"), sys.string()), DriveType::kRemovable);
  EXPECT_EQ(ClassifyMount(*t.AtPoint("/mnt/cd"), sys.string()), DriveType::kOptical);
  EXPECT_EQ(ClassifyMount(*t.AtPoint("/mnt/share"), sys.string()), DriveType::kRemote);
  EXPECT_EQ(ClassifyMount(*t.AtPoint("/mnt/usb"), sys.string()), DriveType::kRemovable);
  // /mnt/disk is sda1: flag 0, no USB part and no SD type.
  EXPECT_EQ(ClassifyMount(*t.AtPoint("/mnt/disk"), sys.string()), DriveType::kFixed);
  EXPECT_TRUE(IsPseudoFileSystem("proc"));
  EXPECT_FALSE(IsPseudoFileSystem("tmpfs"));
  std::filesystem::remove_all(sys);
}

}  // namespace
}  // namespace zefo

namespace zefo {
namespace {

// Builds three DriveMaps from mount tables before, during and after the stick is mounted, with C:
// and Z: roots given. The letter D must appear and vanish with the stick.
TEST(DriveMapTest, AStickThatIsPluggedInGetsALetterAndLosesItWhenUnplugged) {
  DriveRoots roots;
  roots['C' - 'A'] = "/prefix/drive_c";
  roots['Z' - 'A'] = "/";
  const std::string base = "22 1 254:0 / / rw - ext4 /dev/vda rw\n";
  const std::string stick = "40 22 8:17 / /media/alice/STICK rw - vfat /dev/sdb1 rw\n";
  DriveMap before(roots, MountTable::Parse(base));
  DriveMap plugged(roots, MountTable::Parse(base + stick));
  DriveMap after(roots, MountTable::Parse(base));
  EXPECT_EQ(before.Root('D'), "");
  EXPECT_EQ(plugged.Root('D'), "/media/alice/STICK");
  EXPECT_EQ(plugged.ToMachinePath("/media/alice/STICK/a.exe"), "D:\\a.exe");
  // A sysfs root that does not exist shows that the /media rule needs no device lookup.
  EXPECT_EQ(ClassifyMount(*plugged.mounts().AtPoint("/media/alice/STICK"), "/nonexistent"), DriveType::kRemovable);
  EXPECT_EQ(after.Root('D'), "");
  // Without the stick, the path falls back to Z:, whose root is "/", with each slash turned into a
  // backslash.
  EXPECT_EQ(after.ToMachinePath("/media/alice/STICK/a.exe"), "Z:\\media\\alice\\STICK\\a.exe");
}

}  // namespace
}  // namespace zefo
