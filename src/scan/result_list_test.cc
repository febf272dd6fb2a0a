/*
 * Tests the ResultList model (layout applied once, auto-scroll, header sorting, selection,
 * revision) and the drive, quick-target and folder-listing helpers that fill lists and scan
 * targets from a fake file system.
 */
#include "scan/result_list.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"
#include "scan/list_layouts.h"
#include "scan/scan_targets.h"

namespace zefo {
namespace {

// Reads all rows with one call, so the column comes from a single revision.
std::vector<std::string> ColumnOf(const ResultList& list, int c) {
  std::vector<std::string> out;
  for (const ListRow& r : list.Rows()) out.push_back(r.Column(c));
  return out;
}

// The second LayoutLists call must leave each list with its single set of columns, which is why
// mal still has 4. TwipsToPixels(1500) is 1500 * 96 / 1440 = 100.
TEST(ResultListTest, LayoutsAreAppliedOnce) {
  ResultLists lists;
  LayoutLists(lists);
  LayoutLists(lists);
  const ListLayout mal = lists.mal.layout();
  ASSERT_EQ(mal.columns.size(), 4u);
  EXPECT_EQ(mal.columns[2], (ListColumn{"Size [B]", 1300, Alignment::kRight}));
  EXPECT_EQ(lists.rtp.layout().columns[2], (ListColumn{"Size [Byte]", 1450, Alignment::kRight}));
  EXPECT_TRUE(mal.check_boxes);
  EXPECT_FALSE(mal.multi_select);
  EXPECT_EQ(mal.images, (std::vector<std::string>{"pic1", "pic2", "pic3", "pic4"}));
  EXPECT_EQ(lists.process.layout().columns.size(), 10u);
  EXPECT_TRUE(lists.process.layout().multi_select);
  EXPECT_FALSE(lists.startup.layout().grid_lines || lists.startup.layout().full_row_select);
  EXPECT_EQ(lists.dlock.layout().images, (std::vector<std::string>{"pic6", "pic7"}));
  EXPECT_EQ(lists.quar.layout().columns[1].title, "File old Path");
  EXPECT_EQ(TwipsToPixels(1500), 100);
}

TEST(ResultListTest, NewestRowsScrollIntoViewAfterTheEighteenth) {
  ResultList list;
  for (int i = 1; i <= 20; ++i) {
    list.AddDetectionRow({"V", "C:\\m.zip|> a" + std::to_string(i) + ".exe", "10"}, kScrollAfterRows);
    EXPECT_EQ(list.scrolled_pixels(), i <= 18 ? 0 : (i - 18) * kScrollStepPixels) << i;
  }
  const ListRow r = list.Row(0);
  EXPECT_EQ(r.Column(2), "C:\\m.zip|> a1.exe");
  EXPECT_EQ(r.Column(4), "Valid\\ Not Deleted");
  EXPECT_EQ(r.icon, 0);
}

// Sorting is by text: ascending gives "100", "20", "3", and a second click reverses it. A click on
// column 1 makes size forget its order, so the next click on size starts again at ascending.
TEST(ResultListTest, ColumnClicksToggleAndCompareAsText) {
  ResultList list;
  list.ApplyLayout(LayoutOf(ListId::kMal));
  for (const char* size : {"20", "100", "3"}) list.AddDetectionRow({"V", "p", size}, kScrollAfterRows);
  list.ClickColumn(3);
  EXPECT_EQ(ColumnOf(list, 3), (std::vector<std::string>{"100", "20", "3"}));
  EXPECT_EQ(list.OrderOf(3), SortOrder::kAscending);
  list.ClickColumn(3);
  EXPECT_EQ(ColumnOf(list, 3), (std::vector<std::string>{"3", "20", "100"}));
  EXPECT_EQ(list.OrderOf(3), SortOrder::kDescending);
  list.ClickColumn(1);  // another column: size forgets its order
  EXPECT_EQ(list.OrderOf(3), SortOrder::kNone);
  list.ClickColumn(3);
  EXPECT_EQ(list.OrderOf(3), SortOrder::kAscending);
}

// The detection list's layout is single-selection and the disk lock's is multi-selection, so
// selecting row 2 clears row 0 only in the first. Rows 0 and 1 are then checked and removed,
// leaving the row whose path is "2".
TEST(ResultListTest, SelectionAndCheckedRows) {
  ResultList single, multi;
  single.ApplyLayout(LayoutOf(ListId::kMal));
  multi.ApplyLayout(LayoutOf(ListId::kDlock));
  for (int i = 0; i < 3; ++i) {
    single.AddDetectionRow({"V", std::to_string(i), "1"}, kScrollAfterRows);
    // Brace initialisation fills the row's text and its first sub-item, which is column 2.
    multi.AddRow({std::to_string(i), {"UnProtected"}}, kScrollAfterRows);
  }
  single.SetSelected(0, true);
  single.SetSelected(2, true);
  multi.SetSelected(0, true);
  multi.SetSelected(2, true);
  EXPECT_FALSE(single.Row(0).selected);
  EXPECT_TRUE(multi.Row(0).selected && multi.Row(2).selected);
  single.SetChecked(0, true);
  single.SetChecked(1, true);
  single.RemoveCheckedRows();
  EXPECT_EQ(ColumnOf(single, 2), std::vector<std::string>{"2"});
}

// The expected drive list runs C (present in the fake without being added), then fixed F,
// removable E and optical D; remote G and removable A are absent. The stale row is gone, the lock
// list has no optical drive, and each lock row's column 2 comes from the status callback.
TEST(ScanTargetsTest, DrivesInTypeOrderWithLockRows) {
  FakeFileSystem fs;
  fs.AddDrive('D', DriveType::kOptical);
  fs.AddDrive('E', DriveType::kRemovable);
  fs.AddDrive('F', DriveType::kFixed);
  fs.AddDrive('G', DriveType::kRemote);
  fs.AddDrive('A', DriveType::kRemovable);
  ResultList dlock;
  dlock.AddRow({"stale", {}}, kScrollAfterRows);
  const auto drives = BuildDriveList(fs, &dlock, [](const std::string& root) { return "status of " + root; });
  EXPECT_EQ(drives, (std::vector<std::string>{"C:\\", "F:\\", "E:\\", "D:\\"}));
  EXPECT_EQ(ColumnOf(dlock, 1), (std::vector<std::string>{"C:\\", "F:\\", "E:\\"}));
  EXPECT_EQ(dlock.Row(1).Column(2), "status of F:\\");
}

// Only files directly in the folder are listed, so sub\c.exe is left out, and three yields are
// expected for two files and one subfolder. A missing folder gives 0. A folder of 1001 files is
// listed in full, but one more file gives 0 and leaves the list empty.
TEST(ScanTargetsTest, QuickTargetsAndFolderListing) {
  FakeFileSystem fs;
  EXPECT_EQ(BuildQuickTargets(fs),
            (std::vector<std::string>{"C:\\Program Files", "C:\\windows", "C:\\users\\tester\\Documents",
                                      "C:\\users\\tester\\Downloads", "C:\\users\\tester\\Desktop"}));
  fs.PutFile("C:\\s\\a.lnk", "x");
  fs.PutFile("C:\\s\\b.exe", "x");
  fs.PutFile("C:\\s\\sub\\c.exe", "x");
  std::vector<std::string> list;
  int yields = 0;
  EXPECT_EQ(ListFolderFiles(fs, "C:\\s", &list, [&] { ++yields; }), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"C:\\s\\a.lnk", "C:\\s\\b.exe"}));
  EXPECT_EQ(yields, 3);
  EXPECT_EQ(ListFolderFiles(fs, "C:\\missing\\", &list), 0);
  for (int i = 0; i < 1001; ++i) fs.PutFile("C:\\big\\f" + std::to_string(i), "");
  EXPECT_EQ(ListFolderFiles(fs, "C:\\big", &list), 1001);
  fs.PutFile("C:\\big\\one-more", "");
  EXPECT_EQ(ListFolderFiles(fs, "C:\\big", &list), 0);
  EXPECT_TRUE(list.empty());
}

// Every write tested here must change the revision and a plain read must not; Rows reports the
// same revision that revision() last returned.
TEST(ResultListTest, RevisionChangesWithEveryChangeAWindowMustRedraw) {
  ResultList list;
  uint64_t seen = list.revision();
  const auto changed = [&] {
    const uint64_t now = list.revision();
    const bool r = now != seen;
    seen = now;
    return r;
  };
  list.ApplyLayout(LayoutOf(ListId::kMal));
  EXPECT_TRUE(changed());
  list.AddDetectionRow({"A", "C:\\a", "1"}, kScrollAfterRows);
  EXPECT_TRUE(changed());
  list.SetChecked(0, true);
  EXPECT_TRUE(changed());
  list.ClickColumn(2);
  EXPECT_TRUE(changed());
  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_FALSE(changed()) << "reading changes nothing";
  uint64_t with_rows = 0;
  list.Rows(&with_rows);
  EXPECT_EQ(with_rows, seen);
  list.Clear();
  EXPECT_TRUE(changed());
}

}  // namespace
}  // namespace zefo
