/*
 * Drives FakeFileSystem through one run of machine operations: drive type and drive mask, listing
 * and opening that ignore letter case, a write past the end, a failure forced by fail_hook, a
 * read-only file that cannot be deleted, and a removed drive.
 */
#include "platform/fake/fake_file_system.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(FakeFileSystemTest, BehavesLikeAMachine) {
  FakeFileSystem fs;
  fs.AddDrive('E', DriveType::kRemovable);
  fs.PutFile("E:\\Dir\\A.txt", "abc");
  EXPECT_EQ(fs.GetDriveType("E:\\"), DriveType::kRemovable);
  // Bit 0 is A, so bits 2 and 4 are C and E: C exists without an AddDrive call.
  EXPECT_EQ(fs.LogicalDrives(), (1u << 2) | (1u << 4));
  std::vector<FindData> list;
  ASSERT_TRUE(fs.ListFolder("e:\\dir", &list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "A.txt");
  EXPECT_EQ(list[0].size, 3);
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs.OpenFile("E:\\DIR\\a.TXT", Access::kReadWrite, Disposition::kOpenExisting, &f).ok());
  // Writing at offset 5 of a 3-byte file leaves bytes 3 and 4 as zeros.
  f->WriteAt(5, "z", 1);
  std::string bytes;
  ASSERT_TRUE(fs.GetFile("E:\\Dir\\A.txt", &bytes));
  // The length is given because the expected bytes hold zeros, which would end a plain C string.
  EXPECT_EQ(bytes, std::string("abc\0\0z", 6));
  // The hook gets the operation name and the path, and returning true makes that call fail.
  fs.fail_hook = [](const std::string& op, const std::string&) { return op == "delete"; };
  EXPECT_FALSE(fs.DeleteFile("E:\\Dir\\A.txt"));
  fs.fail_hook = nullptr;
  fs.SetAttributes("E:\\Dir\\A.txt", attr::kReadOnly);
  EXPECT_FALSE(fs.DeleteFile("E:\\Dir\\A.txt"));
  fs.SetAttributes("E:\\Dir\\A.txt", 0);
  EXPECT_TRUE(fs.DeleteFile("E:\\Dir\\A.txt"));
  EXPECT_EQ(fs.OpenFile("E:\\Dir\\A.txt", Access::kRead, Disposition::kOpenExisting, &f).code(),
            Status::Code::kNotFound);
  fs.RemoveDrive('E');
  EXPECT_EQ(fs.GetDriveType("E:\\"), DriveType::kNoRootDir);
}

}  // namespace
}  // namespace zefo
