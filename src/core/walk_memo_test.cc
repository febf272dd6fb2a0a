/*
 * Checks that a memo keeps its first answer per root even after the file appears, while the call
 * without a memo and a new memo both see the change, and that a folder of that name gives false.
 */
#include "core/walk_memo.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

TEST(WalkMemoTest, ARootIsAskedOnceAWalkAndAgainByTheNext) {
  FakeFileSystem fs;
  fs.AddDrive('D', DriveType::kFixed);
  fs.AddDrive('E', DriveType::kFixed);
  fs.PutFile("D:\\autorun.inf", "[autorun]");  // found whatever its letter case
  WalkMemo walk(&fs);
  EXPECT_FALSE(walk.RootHasAutorun("C:\\"));
  EXPECT_TRUE(walk.RootHasAutorun("D:\\"));
  fs.PutFile("C:\\Autorun.Inf", "[autorun]");
  EXPECT_FALSE(walk.RootHasAutorun("C:\\")) << "the walk keeps its first answer";
  EXPECT_TRUE(RootHasAutorun(fs, nullptr, "C:\\")) << "without a walk the file system is asked";
  WalkMemo next(&fs);
  // The new memo has no entry for C: yet, so it asks and finds the file.
  EXPECT_TRUE(RootHasAutorun(fs, &next, "C:\\"));
  fs.PutFolder("E:\\Autorun.Inf");  // a folder of that name is no file
  EXPECT_FALSE(next.RootHasAutorun("E:\\"));
}

}  // namespace
}  // namespace zefo
