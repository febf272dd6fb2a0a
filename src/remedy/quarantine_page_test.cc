/*
 * Tests the quarantine page against a fake disk, a real store and a scripted message sink. Files
 * are quarantined through the store, listed through the page and selected; a command then runs
 * under a chosen answer, and the test checks the messages shown, the restored files and the rows
 * left.
 */
#include "remedy/quarantine_page.h"

#include <gtest/gtest.h>

#include "core/file_helpers.h"
#include "platform/fake/fake_file_system.h"
#include "scan/list_layouts.h"

namespace zefo {
namespace {

// Records each message as "title: text" and gives the preset answer, Yes unless a test changes it.
class Answers : public MessageSink {
 public:
  MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon, MessageButtons) override {
    shown.push_back(title + ": " + text);
    return answer;
  }
  MessageAnswer answer = MessageAnswer::kYes;
  std::vector<std::string> shown;
};

class QuarantinePageTest : public ::testing::Test {
 protected:
  // several_selected switches the layout to multi-select; drive D lets a restore target another
  // drive.
  explicit QuarantinePageTest(bool several_selected = false) {
    fs_.PutFolder("C:\\app\\Quarantine");
    fs_.AddDrive('D', DriveType::kFixed);
    ListLayout layout = LayoutOf(ListId::kQuar);
    layout.multi_select = several_selected;
    list_.ApplyLayout(layout);
    QuarantinePageEnvironment env;
    env.store = &store_;
    env.fs = &fs_;
    env.list = &list_;
    env.messages = &answers_;
    // Each pick takes and drops the front of picks_, giving empty text once they run out.
    env.pick_folder = [this] {
      std::string f = picks_.empty() ? "" : picks_.front();
      if (!picks_.empty()) picks_.erase(picks_.begin());
      return f;
    };
    page_ = std::make_unique<QuarantinePage>(env);
  }
  // Quarantines files named a.exe, b.exe, ... and lists them, all selected.
  void QuarantineFiles(int n) {
    for (int i = 0; i < n; ++i) {
      // File i is named by the letter 'a' + i and holds that letter, so i = 1 gives C:\src\b.exe
      // holding "b".
      const std::string path = std::string("C:\\src\\") + static_cast<char>('a' + i) + ".exe";
      fs_.PutFile(path, std::string(1, static_cast<char>('a' + i)));
      ASSERT_TRUE(store_.QuarantineFile(path));
    }
    page_->LoadQuarantineList();
    for (int i = 0; i < list_.RowCount(); ++i) list_.SetSelected(i, true);
  }

  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  QuarantineStore store_{&fa_, "C:\\app"};
  ResultList list_;
  Answers answers_;
  std::vector<std::string> picks_;
  std::unique_ptr<QuarantinePage> page_;
};

TEST_F(QuarantinePageTest, RestoreAfterOneConfirmation) {
  QuarantineFiles(1);
  ASSERT_EQ(list_.RowCount(), 1);
  EXPECT_EQ(list_.Row(0).Column(1), "a.exe");
  EXPECT_EQ(list_.Row(0).Column(2), "C:\\src\\a.exe");
  // No leaves the file quarantined and shows only the warning.
  answers_.answer = MessageAnswer::kNo;
  page_->RestoreSelected();
  EXPECT_FALSE(FileExists(fs_, "C:\\src\\a.exe"));
  EXPECT_EQ(answers_.shown, std::vector<std::string>{
                                "Warning !: This File may be a virus that will Infected your Computer\r\n"
                                "Are you sure want to restore it ?"});
  answers_.answer = MessageAnswer::kYes;
  list_.SetSelected(0, true);
  EXPECT_EQ(page_->RestoreSelected(), std::vector<std::string>{"C:\\src\\a.exe"});
  std::string bytes;
  EXPECT_TRUE(fs_.GetFile("C:\\src\\a.exe", &bytes));
  EXPECT_EQ(bytes, "a");
  EXPECT_EQ(answers_.shown.back(), std::string(kApplicationTitle) + ": Done !");
  // The reload after the restore finds the quarantine folder empty.
  EXPECT_EQ(list_.RowCount(), 0);
}

// The quarantine list selects one row at a time; the commands still take every selected row.
class SeveralSelectedTest : public QuarantinePageTest {
 protected:
  SeveralSelectedTest() : QuarantinePageTest(true) {}
};

TEST_F(SeveralSelectedTest, CancelledPickPassesOneRowOver) {
  QuarantineFiles(3);
  ASSERT_EQ(list_.RowCount(), 3);
  // The three rows get "D:\", a cancelled pick and "C:\out", so b.exe is passed over and stays
  // listed.
  picks_ = {"D:\\", "", "C:\\out"};
  fs_.PutFolder("C:\\out");
  EXPECT_EQ(page_->RestoreSelectedTo(), (std::vector<std::string>{"C:\\src\\a.exe", "C:\\src\\c.exe"}));
  // "D:\" plus the added separator doubles it, and the fake still resolves it to D:\a.exe.
  EXPECT_TRUE(FileExists(fs_, "D:\\\\a.exe"));  // the doubled separator is accepted
  EXPECT_TRUE(FileExists(fs_, "D:\\a.exe"));
  EXPECT_FALSE(FileExists(fs_, "C:\\out\\b.exe"));
  EXPECT_TRUE(FileExists(fs_, "C:\\out\\c.exe"));
  ASSERT_EQ(list_.RowCount(), 1);  // b.exe stays quarantined
  EXPECT_EQ(list_.Row(0).Column(1), "b.exe");
}

TEST_F(QuarantinePageTest, DeleteSelectedAndDeleteAll) {
  // An empty list asks nothing and shows only "Done !".
  page_->DeleteAll();  // an empty list
  EXPECT_EQ(answers_.shown, std::vector<std::string>{std::string(kApplicationTitle) + ": Done !"});
  QuarantineFiles(2);
  // Only b.exe stays selected: No keeps both files, then Yes deletes b.exe alone.
  list_.SetSelected(0, false);
  answers_.shown.clear();
  answers_.answer = MessageAnswer::kNo;
  page_->DeleteSelected();
  EXPECT_EQ(answers_.shown, std::vector<std::string>{std::string("Warning !: ") + kDeleteQuestion}) << "asked first";
  EXPECT_EQ(list_.RowCount(), 2) << "No deletes nothing";
  EXPECT_EQ(store_.LoadQuarantineList().size(), 2u);
  answers_.answer = MessageAnswer::kYes;
  page_->DeleteSelected();
  ASSERT_EQ(list_.RowCount(), 1);
  EXPECT_EQ(list_.Row(0).Column(1), "a.exe");
  page_->DeleteAll();
  EXPECT_EQ(list_.RowCount(), 0);
  EXPECT_TRUE(store_.LoadQuarantineList().empty());
}

}  // namespace
}  // namespace zefo
