/*
 * Tests the helpers against a FakeFileSystem with a failure hook and against a temporary machine:
 * forced deletion of protected files, copies that keep the source on failure, replacement that
 * keeps the target at any failing step, and whole-file reads and writes that leave no handle open.
 */
#include "core/file_helpers.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

// Counts a folder's entries, to show that no temporary file was left beside the target.
size_t EntriesIn(FileSystem& fs, const std::string& folder) {
  std::vector<FindData> list;
  fs.ListFolder(folder, &list);
  return list.size();
}

TEST(FileHelpersTest, DeleteFileForcedRemovesReadOnlyHiddenSystemFiles) {
  TempMachine m;
  std::string path = m.Put("locked.exe", "MZ");
  ASSERT_TRUE(m.fs().SetAttributes(path, attr::kReadOnly | attr::kHidden | attr::kSystem));
  // A plain delete fails on the read-only, hidden, system file, so the forced delete's success
  // comes from clearing the attributes.
  EXPECT_FALSE(m.fs().DeleteFile(path));
  EXPECT_TRUE(DeleteFileForced(m.fs(), path));
  EXPECT_FALSE(FileExists(m.fs(), path));
  EXPECT_FALSE(DeleteFileForced(m.fs(), path));
  EXPECT_FALSE(DeleteFileForced(m.fs(), "C:\\users"));
  EXPECT_TRUE(FolderExists(m.fs(), "C:\\users"));
  EXPECT_FALSE(FileExists(m.fs(), "C:\\users"));
  EXPECT_TRUE(PathExists(m.fs(), "C:\\users"));
}

TEST(FileHelpersTest, CopyFileToKeepsTheSourceWhenTheCopyFails) {
  FakeFileSystem fs;
  fs.PutFile("C:\\src.txt", "data");
  fs.fail_hook = [](const std::string& op, const std::string&) { return op == "copy"; };
  EXPECT_FALSE(CopyFileTo(fs, "C:\\src.txt", "C:\\dst.txt", true));
  EXPECT_TRUE(FileExists(fs, "C:\\src.txt"));
  fs.fail_hook = nullptr;
  EXPECT_TRUE(CopyFileTo(fs, "C:\\src.txt", "C:\\dst.txt", true));
  EXPECT_FALSE(FileExists(fs, "C:\\src.txt"));
  std::string bytes;
  ASSERT_TRUE(fs.GetFile("C:\\dst.txt", &bytes));
  EXPECT_EQ(bytes, "data");
}

TEST(FileHelpersTest, ReplaceFileTextNeverLosesTheTarget) {
  // Whichever step fails, the target keeps its old content and no temporary file remains.
  for (const char* failing : {"open", "write", "sync", "move"}) {
    FakeFileSystem fs;
    fs.PutFolder("C:\\app");
    fs.PutFile("C:\\app\\Setting.ini", "old");
    FileAccess fa(&fs);
    std::string op = failing;
    // Only the named operation on a path containing ".tmp" fails, so operations on the target's
    // own path still succeed.
    fs.fail_hook = [op](const std::string& o, const std::string& path) {
      return o == op && path.find(".tmp") != std::string::npos;
    };
    EXPECT_FALSE(ReplaceFileText(fa, "C:\\app\\Setting.ini", "new content")) << failing;
    std::string bytes;
    ASSERT_TRUE(fs.GetFile("C:\\app\\Setting.ini", &bytes));
    EXPECT_EQ(bytes, "old") << failing;
    EXPECT_EQ(EntriesIn(fs, "C:\\app"), 1u) << failing;
  }
}

TEST(FileHelpersTest, ReplaceFileTextReplacesWholeContent) {
  TempMachine m;
  FileAccess fa(&m.fs());
  // Replacing 100 bytes with five shows that the old tail is not kept.
  std::string path = m.Put("app/Setting.ini", std::string(100, 'x'));
  EXPECT_TRUE(ReplaceFileText(fa, path, "short"));
  EXPECT_EQ(m.Get("app/Setting.ini"), "short");
  EXPECT_TRUE(ReplaceFileText(fa, "C:\\app\\new.ini", ""));
  EXPECT_TRUE(FileExists(m.fs(), "C:\\app\\new.ini"));
  // Two entries, Setting.ini and new.ini, show that no temporary file remains.
  EXPECT_EQ(EntriesIn(m.fs(), "C:\\app"), 2u);
  EXPECT_FALSE(ReplaceFileText(fa, "C:\\no-folder\\x.ini", "x"));
}

TEST(FileHelpersTest, WholeFileReadsAndWrites) {
  TempMachine m;
  FileAccess fa(&m.fs());
  EXPECT_TRUE(WriteBytesAt(fa, "C:\\w.bin", 3, ToBytes("xyz")));
  // Writing at 3 into a new file leaves two zero bytes before "xyz", giving a length of 5.
  EXPECT_EQ(m.Get("w.bin"), std::string("\0\0xyz", 5));
  EXPECT_EQ(FileLengthOfPath(fa, "C:\\w.bin"), 5);
  EXPECT_EQ(FileLengthOfPath(fa, "C:\\nothing"), 0);
  EXPECT_EQ(ReadFileText(fa, "C:\\w.bin"), std::string("\0\0xyz", 5));
  EXPECT_FALSE(WriteBytesAt(fa, "C:\\no-folder\\w.bin", 1, ToBytes("x")));
  EXPECT_EQ(LongPathOf(m.fs(), "C:\\missing\\x"), "C:\\missing\\x");
  EXPECT_EQ(ShortPathOf(m.fs(), "C:\\missing\\x"), "");
  // Zero open handles shows that every helper above closed what it opened.
  EXPECT_EQ(fa.OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace zefo
