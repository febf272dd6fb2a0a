/*
 * Checks FileAccess against a FakeFileSystem and a temporary machine: which read code wins when
 * several checks fail, the write codes and file extension, the create options, the bounded lock
 * table, and ReadFileText's size limit.
 */
#include "core/file_access.h"

#include <gtest/gtest.h>

#include "core/file_helpers.h"
#include "platform/fake/fake_file_system.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

TEST(FileAccessTest, ReadResultCodesInTheirOrder) {
  FakeFileSystem fs;
  fs.PutFile("C:\\four", "abcd");
  fs.PutFile("C:\\twelve", "0123456789AB");
  fs.PutFile("C:\\empty", "");
  FileAccess fa(&fs);
  int32_t four = fa.VbOpenFile("C:\\four", 1, 4);
  int32_t twelve = fa.VbOpenFile("C:\\twelve", 1, 4);
  int32_t empty = fa.VbOpenFile("C:\\empty", 1, 4);
  ASSERT_GT(four, 0);
  // Several cases break two rules at once to fix their order. Start 5 on a four-byte file with
  // length 0 gives -3 before -5, and start -1 with length 0 gives -4.
  struct Case {
    int32_t handle, start, length, result;
    const char* bytes;
  } cases[] = {
      {four, 1, 10, -6, ""},          {twelve, 3, 10, 10, "23456789AB"}, {twelve, 8, 10, 5, "789AB"},
      {twelve, 0, 1, -4, ""},         {twelve, 1, 0, -5, ""},            {empty, 1, 1, -2, ""},
      {twelve, 13, 1, -3, ""},        {twelve, 12, 1, 1, "B"},           {twelve, -1, 0, -4, ""},
      {four, 5, 0, -3, ""},           {0, 1, 1, -1, ""},                 {four, 1, 4, 4, "abcd"},
  };
  for (const Case& c : cases) {
    // Two bytes are put in first, so an empty expected text shows that a failure clears the
    // buffer.
    Bytes out = {9, 9};
    EXPECT_EQ(fa.VbReadFileB(c.handle, c.start, c.length, &out), c.result) << c.start << "," << c.length;
    EXPECT_EQ(ToText(out), c.bytes) << c.start << "," << c.length;
  }
  EXPECT_EQ(fa.VbFileLen(twelve), 12);
  EXPECT_EQ(fa.VbFileLen(999), 0);
  EXPECT_TRUE(fa.VbCloseFile(four));
  EXPECT_FALSE(fa.VbCloseFile(four));
}

TEST(FileAccessTest, WriteResultCodesAndExtension) {
  FakeFileSystem fs;
  FileAccess fa(&fs);
  int32_t h = fa.VbOpenFile("C:\\new.bin", 3, 4);
  ASSERT_GT(h, 0);
  Bytes abc = ToBytes("abc");
  EXPECT_EQ(fa.VbWriteFileB(h, 0, 3, abc), -1);
  EXPECT_EQ(fa.VbWriteFileB(h, 1, 0, abc), -2);
  EXPECT_EQ(fa.VbWriteFileB(h, 1, 4, abc), -3);
  // Writing "abc" at 3 into the empty file leaves position 2 as a zero byte, which the expected
  // "a\0abc" shows after "a" is written at 1.
  EXPECT_EQ(fa.VbWriteFileB(h, 3, 3, abc), 3);
  EXPECT_EQ(fa.VbWriteFileB(h, 1, 1, abc), 1);
  std::string bytes;
  fs.GetFile("C:\\new.bin", &bytes);
  EXPECT_EQ(bytes, std::string("a\0abc", 5));
}

TEST(FileAccessTest, CreateOptionsAndShareModes) {
  FakeFileSystem fs;
  fs.PutFile("C:\\there", "x");
  FileAccess fa(&fs);
  // Options 1 and 4 open only existing files, so a missing name fails. Options 0 and 5 are outside
  // the accepted values.
  EXPECT_EQ(fa.VbOpenFile("C:\\missing", 1, 4), 0);
  EXPECT_EQ(fa.VbOpenFile("C:\\missing", 4, 4), 0);
  EXPECT_EQ(fa.VbOpenFile("C:\\there", 5, 4), 0);
  EXPECT_EQ(fa.VbOpenFile("C:\\there", 0, 4), 0);
  EXPECT_GT(fa.VbOpenFile("C:\\there", 4, 0), 0);
  EXPECT_GT(fa.VbOpenFile("C:\\created", 2, 1), 0);
  EXPECT_TRUE(FileExists(fs, "C:\\created"));
  EXPECT_EQ(fa.VbOpenFile("C:\\", 1, 4), 0);
}

TEST(FileAccessTest, LockTableIsBoundedAndKeepsNoHandleWhenFull) {
  FakeFileSystem fs;
  fs.PutFile("C:\\a", "x");
  FileAccess fa(&fs, 2);
  // The same file locked twice takes two handles and fills a table of 2. The refused third lock
  // and the missing file leave the count at 2.
  EXPECT_TRUE(fa.LockFile("C:\\a"));
  EXPECT_TRUE(fa.LockFile("C:\\a"));
  EXPECT_EQ(fa.OpenHandleCount(), 2u);
  EXPECT_FALSE(fa.LockFile("C:\\a"));
  EXPECT_FALSE(fa.LockFile("C:\\missing"));
  EXPECT_EQ(fa.OpenHandleCount(), 2u);
}

TEST(FileAccessTest, ReadFileTextLimit) {
  TempMachine m;
  FileAccess fa(&m.fs());
  for (int64_t size : {int64_t{kMaxTextFileBytes}, int64_t{kMaxTextFileBytes} + 1}) {
    std::string path = m.Put("big.bin", "");
    // The file is sized to the limit and then to one byte more, through its host path under the
    // machine's C drive.
    ASSERT_EQ(truncate((m.drive_c() + "/big.bin").c_str(), size), 0);
    std::string text = ReadFileText(fa, path);
    EXPECT_EQ(static_cast<int64_t>(text.size()), size == kMaxTextFileBytes ? size : 0);
    EXPECT_EQ(fa.OpenHandleCount(), 0u);
  }
  EXPECT_EQ(ReadFileText(fa, "C:\\missing"), "");
}

}  // namespace
}  // namespace zefo
