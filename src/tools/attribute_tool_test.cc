/*
 * Drives AttributeTool over a fake file system and collects message boxes in Messages instead of
 * showing them. The fixture gives every subfolder hidden and system, so a test can tell a folder
 * the walk set from one it left alone. The yield hook runs during the walk, which lets two tests
 * press Stop at a chosen file.
 */
#include "tools/attribute_tool.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

// Records each message as "title: text" and always answers OK, so a refused path can be checked
// without a dialog.
class Messages : public MessageSink {
 public:
  MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon, MessageButtons) override {
    shown.push_back(title + ": " + text);
    return MessageAnswer::kOk;
  }
  std::vector<std::string> shown;
};

struct AttributeToolTest : ::testing::Test {
  // The tree below C:\d: folders a, a\deep and b, files x.txt (hidden), z.txt and a\y.txt, that is
  // three files and three subfolders.
  AttributeToolTest() {
    fs.PutFolder("C:\\d\\a\\deep");
    fs.PutFolder("C:\\d\\b");
    fs.PutFile("C:\\d\\x.txt", "x", attr::kHidden);
    fs.PutFile("C:\\d\\z.txt", "z");
    fs.PutFile("C:\\d\\a\\y.txt", "y");
    for (const char* f : {"C:\\d\\a", "C:\\d\\a\\deep", "C:\\d\\b"}) fs.SetAttributes(f, attr::kHidden | attr::kSystem);
  }
  // Only the storable bits are compared, so the directory flag or any other bit outside
  // attr::kStorable cannot spoil an expectation.
  uint32_t Stored(const std::string& p) { return fs.GetAttributes(p) & attr::kStorable; }
  FakeFileSystem fs;
  Messages messages;
};

TEST_F(AttributeToolTest, UntickedBoxesMakeEveryFolderVisibleAndLeaveFilesAlone) {
  AttributeTool tool(&fs, &messages);
  tool.SetFolder("C:\\d");
  const AttributeWalkCounts counts = tool.ClickScan();
  EXPECT_EQ(counts.files, 3);
  EXPECT_EQ(counts.folders, 3);
  for (const char* f : {"C:\\d\\a", "C:\\d\\a\\deep", "C:\\d\\b"}) EXPECT_EQ(Stored(f), 0u) << f;
  EXPECT_EQ(Stored("C:\\d\\x.txt"), attr::kHidden);
  // lblvalue shows the count of files passed: x.txt, z.txt and a\y.txt make ": 3".
  EXPECT_EQ(tool.view().lblvalue, ": 3");
  EXPECT_TRUE(tool.view().scan_enabled);
}

TEST_F(AttributeToolTest, TickedBoxesGiveTheirWord) {
  AttributeTool tool(&fs, &messages);
  // A trailing backslash names the same folder as "C:\d" and still reaches a\deep.
  tool.SetFolder("C:\\d\\");
  tool.SetBox(0, true);
  tool.SetBox(1, true);
  EXPECT_EQ(tool.AttributeWord(), attr::kArchive | attr::kReadOnly);
  tool.ClickScan();
  EXPECT_EQ(Stored("C:\\d\\a\\deep"), attr::kArchive | attr::kReadOnly);
}

TEST_F(AttributeToolTest, StopLeavesTheCurrentFolderUnwalkedButLevelsAboveSetTheirFolders) {
  AttributeTool* self = nullptr;
  // The hook reaches the tool through self, which is set only after construction, so the hook must
  // not run before ClickScan.
  AttributeTool tool(&fs, &messages, [&self] {
    if (self->view().lblFileName == "C:\\d\\x.txt") self->ClickStop();
  });
  self = &tool;
  tool.SetFolder("C:\\d");
  tool.ClickScan();
  // Stop came while C:\d's files were listed: its subfolders are neither walked nor set.
  EXPECT_EQ(Stored("C:\\d\\a"), attr::kHidden | attr::kSystem);
  EXPECT_EQ(Stored("C:\\d\\a\\deep"), attr::kHidden | attr::kSystem);
  // Only x.txt was counted before Stop took effect.
  EXPECT_EQ(tool.view().lblvalue, ": 1");
  EXPECT_FALSE(tool.running());
}

TEST_F(AttributeToolTest, StopAfterAFoldersLastFileSetsItsSubfoldersWithoutWalkingThem) {
  AttributeTool* self = nullptr;
  AttributeTool tool(&fs, &messages, [&self] {
    if (self->view().lblFileName == "C:\\d\\z.txt") self->ClickStop();
  });
  self = &tool;
  tool.SetFolder("C:\\d");
  tool.ClickScan();
  EXPECT_EQ(Stored("C:\\d\\a"), 0u);
  EXPECT_EQ(Stored("C:\\d\\b"), 0u);
  // The subfolders a and b are set after z.txt, but the walk does not go down into a\deep.
  EXPECT_EQ(Stored("C:\\d\\a\\deep"), attr::kHidden | attr::kSystem) << "not walked into";
}

TEST_F(AttributeToolTest, APathWithoutADriveIsRefused) {
  AttributeTool tool(&fs, &messages);
  tool.SetFolder("d");
  tool.ClickScan();
  // The title and the text of the refusal arrive together in one entry.
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Set Attributes : Path not found !"});
  tool.SetFolder("C:\\missing");
  // A folder that is missing passes no files and leaves the label at ": 0".
  EXPECT_EQ(tool.ClickScan().files, 0);
  EXPECT_EQ(tool.view().lblvalue, ": 0");
}

}  // namespace
}  // namespace zefo
