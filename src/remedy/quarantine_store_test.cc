/*
 * Tests the quarantine store against an in-memory file system: tag drawing, the byte layout and
 * name of quarantine files, listing, restoring, and the file-copy encoder. Failure hooks on the
 * fake file system make single operations fail. A crash test forks a child that kills itself at
 * each file-system step in turn; afterwards the parent checks that the file survives, either in
 * place or as one restorable quarantine file.
 */
#include "remedy/quarantine_store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "core/file_helpers.h"
#include "core/path_text.h"
#include "platform/fake/fake_file_system.h"
#include "platform/testing/hooked_file_system.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

// Each test starts with an empty C:\app\Quarantine folder, the folder under the app folder that
// the store uses.
class QuarantineTest : public ::testing::Test {
 protected:
  QuarantineTest() { fs_.PutFolder("C:\\app\\Quarantine"); }
  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  QuarantineStore store_{&fa_, "C:\\app"};
};

TEST(RandomTagTest, DrawsAndTheAlphabetAsWritten) {
  EXPECT_EQ(RandomTagFromDraws({17, 27, 24, 53, 1, 2, 3, 4}), "QRADXY01");
  // Putting 62 in place of one draw yields a seven-character tag, which is why the random loop
  // below accepts either seven or eight characters.
  EXPECT_EQ(RandomTagFromDraws({62, 27, 24, 53, 1, 2, 3, 4}), "9ADXY01");
  EXPECT_EQ(RandomTagFromDraws({17, 27, 24, 53, 1, 2, 3, 62}), "QRADXY0");
  std::mt19937 rng(1);
  for (int i = 0; i < 200; ++i) {
    const std::string tag = RandomTag(8, rng);
    EXPECT_TRUE(tag.size() == 8 || tag.size() == 7) << tag;
    for (char c : tag) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << tag;
  }
  // Drawing 62 numbers from 1..62 takes every value once, so the set holds 62.
  std::vector<int> d = DrawDistinct(62, 1, 62, rng);
  EXPECT_EQ(std::set<int>(d.begin(), d.end()).size(), 62u);
  // 64 draws exceed the limit of high - low + 2 = 62 - 1 + 2 = 63, so the result is empty.
  EXPECT_TRUE(DrawDistinct(62, 1, 64, rng).empty());
}

TEST_F(QuarantineTest, LayoutNameAndExactRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  fs_.PutFile("C:\\a.exe", all);
  std::string q;
  ASSERT_TRUE(store_.QuarantineFile("C:\\a.exe", &q));
  EXPECT_FALSE(FileExists(fs_, "C:\\a.exe"));
  const std::string name = NamePart(q);
  // The name starts with the path length in four digits: "C:\a.exe" has 8 characters, giving
  // "0008", followed by the file name.
  EXPECT_EQ(name.substr(0, 9), "0008a.exe");
  EXPECT_EQ(name.substr(name.size() - 8), ".ZF-QUAR");
  // After the name comes a tag of 8 or 7 characters, then the 8-character extension.
  EXPECT_TRUE(name.size() == 9 + 8 + 8 || name.size() == 9 + 7 + 8);
  std::string bytes;
  ASSERT_TRUE(fs_.GetFile(q, &bytes));
  // Every path character and every content byte becomes one two-byte code unit: 2 × (8 + 256) =
  // 528 bytes.
  EXPECT_EQ(bytes.size(), 2u * (8 + 256));
  // The path comes first as UTF-16LE, so 'C' is followed by a zero byte.
  EXPECT_EQ(bytes.substr(0, 4), std::string("C\0:\0", 4));
  // The encoded byte 0x80 is stored as the code unit of the euro sign: AC 20.
  Bytes one = {static_cast<uint8_t>(0x80 ^ 'Q')};
  EXPECT_EQ(QuarantineBytes("x", one), (Bytes{'x', 0, 0xAC, 0x20}));
  auto rows = store_.LoadQuarantineList();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].file_name, "a.exe");
  EXPECT_EQ(rows[0].old_path, "C:\\a.exe");
  // Restoring must give back all 256 byte values unchanged and remove the quarantine file.
  ASSERT_TRUE(store_.RestoreQuarantined(q, "C:\\a.exe"));
  std::string back;
  ASSERT_TRUE(fs_.GetFile("C:\\a.exe", &back));
  EXPECT_EQ(back, all);
  EXPECT_FALSE(FileExists(fs_, q));
}

TEST_F(QuarantineTest, TwoQuarantinesOfOnePathAndABadFileStopsTheList) {
  fs_.PutFile("C:\\x\\same.txt", "one");
  std::string q1, q2;
  ASSERT_TRUE(store_.QuarantineFile("C:\\x\\same.txt", &q1));
  fs_.PutFile("C:\\x\\same.txt", "two");
  ASSERT_TRUE(store_.QuarantineFile("C:\\x\\same.txt", &q2));
  EXPECT_NE(q1, q2);
  // "C:\x\same.txt" has 13 characters, so both names begin with "0013same.txt" (12 characters) and
  // differ only in the tag.
  EXPECT_EQ(NamePart(q1).substr(0, 12), NamePart(q2).substr(0, 12));
  EXPECT_EQ(store_.LoadQuarantineList().size(), 2u);
  // The expected counts take the folder in name order: "0000a-first" comes before the two "0013"
  // files, readme.txt comes after them, and "zzzz-after" is never reached.
  fs_.PutFile("C:\\app\\Quarantine\\0000a-first.ZF-QUAR", "");  // an empty one still lists
  fs_.PutFile("C:\\app\\Quarantine\\readme.txt", "not a quarantine file");
  fs_.PutFile("C:\\app\\Quarantine\\zzzz-after.ZF-QUAR", "x");
  EXPECT_EQ(store_.LoadQuarantineList().size(), 3u);  // stops at readme.txt

  // A file shorter than its path lists what it holds; an unreadable one ends the list.
  fs_.PutFile("C:\\app\\Quarantine\\0009b-short.ZF-QUAR", std::string("C\0:\0\\\0", 6));
  std::vector<QuarantineRow> rows = store_.LoadQuarantineList();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].old_path, "C:\\");
  // Failing the open of that file ends the list right there, leaving only the row of "0000a-first"
  // before it.
  fs_.fail_hook = [](const std::string& op, const std::string& path) {
    return op == "open" && path.find("0009b-short") != std::string::npos;
  };
  EXPECT_EQ(store_.LoadQuarantineList().size(), 1u);
}

TEST_F(QuarantineTest, EncodeFileCopyRoundTrip) {
  fs_.PutFile("C:\\plain.bin", "QELVUmbHRiQ");
  ASSERT_TRUE(EncodeFileCopy(fa_, "C:\\plain.bin", "C:\\coded.bin"));
  std::string coded;
  ASSERT_TRUE(fs_.GetFile("C:\\coded.bin", &coded));
  EXPECT_EQ(coded, std::string(11, 0));  // the key XOR itself, the 11th byte with the first
  ASSERT_TRUE(DecodeFileCopy(fa_, "C:\\coded.bin", "C:\\back.bin"));
  std::string back;
  ASSERT_TRUE(fs_.GetFile("C:\\back.bin", &back));
  EXPECT_EQ(back, "QELVUmbHRiQ");
  // A source that cannot be read returns false and creates no destination.
  EXPECT_FALSE(EncodeFileCopy(fa_, "C:\\missing.bin", "C:\\out.bin"));
  EXPECT_FALSE(FileExists(fs_, "C:\\out.bin"));
}

TEST_F(QuarantineTest, NoStepLosesTheFile) {
  // Whatever step fails, the original stays and no quarantine file is left behind.
  for (const char* failing : {"open", "write", "sync", "move"}) {
    fs_.PutFile("C:\\keep.bin", "precious");
    // The hook fails only the chosen operation, and only on paths inside the quarantine folder, so
    // reading and deleting the original still work.
    fs_.fail_hook = [op = std::string(failing)](const std::string& o, const std::string& path) {
      return o == op && path.find("Quarantine") != std::string::npos;
    };
    EXPECT_FALSE(store_.QuarantineFile("C:\\keep.bin")) << failing;
    fs_.fail_hook = nullptr;
    std::string bytes;
    ASSERT_TRUE(fs_.GetFile("C:\\keep.bin", &bytes)) << failing;
    EXPECT_EQ(bytes, "precious");
    std::vector<FindData> list;
    fs_.ListFolder("C:\\app\\Quarantine", &list);
    // An empty folder after each failure shows that a partly written quarantine file is removed
    // again.
    EXPECT_TRUE(list.empty()) << failing;
  }
  // A restore that cannot write its destination keeps the quarantine file.
  std::string q;
  ASSERT_TRUE(store_.QuarantineFile("C:\\keep.bin", &q));
  // The destination's folder does not exist, so the write fails before the quarantine file is
  // touched.
  EXPECT_FALSE(store_.RestoreQuarantined(q, "C:\\no-folder\\keep.bin"));
  EXPECT_TRUE(FileExists(fs_, q));
}

// The process is killed before the k-th file-system step of a quarantine, for every k: the
// file is always either still in its place, whole, or in a complete quarantine file.
TEST(QuarantineCrashTest, AKillBetweenAnyTwoStepsNeverLosesTheFile) {
  std::string content;
  for (int i = 0; i < 70000; ++i) content.push_back(static_cast<char>(i * 7));
  // k grows by one each round until a child gets through every step without being killed; the
  // bound of 100 stops the loop if that never happens.
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 100);
    TempMachine machine;
    const std::string path = machine.Put("work/precious.bin", content);
    machine.Put("app/Quarantine/.keep", "");
    machine.fs().DeleteFile("C:\\app\\Quarantine\\.keep");
    const pid_t child = fork();
    if (child == 0) {
      int step = 0;
      // Every file-system call through the hook counts as a step; at the k-th the child sends
      // itself SIGKILL, so nothing after it runs, not even destructors.
      HookedFileSystem hooked(&machine.fs(), [&](const std::string&, const std::string&) {
        if (++step == k) raise(SIGKILL);
        return false;
      });
      FileAccess fa(&hooked);
      QuarantineStore store(&fa, "C:\\app");
      _exit(store.QuarantineFile(path) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is false for a killed child; a child that exited normally must have quarantined
    // the file.
    const bool finished = WIFEXITED(status);
    if (finished) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << k;
    }

    FileAccess fa(&machine.fs());
    QuarantineStore store(&fa, "C:\\app");
    const std::vector<QuarantineRow> rows = store.LoadQuarantineList();
    // Two outcomes are allowed: either the original is still whole and the child did not finish,
    // or exactly one quarantine file exists and restoring it gives back the content.
    if (FileExists(machine.fs(), path)) {
      EXPECT_EQ(machine.Get("work/precious.bin"), content) << "killed at step " << k;
      EXPECT_FALSE(finished);
    } else {
      ASSERT_EQ(rows.size(), 1u) << "killed at step " << k;
      ASSERT_TRUE(store.RestoreQuarantined(rows[0].quarantine_path, path)) << k;
      EXPECT_EQ(machine.Get("work/precious.bin"), content) << "killed at step " << k;
    }
    if (finished) {
      // Finishing at k means the quarantine took at most k - 1 steps, each of which an earlier
      // round interrupted; k above 5 requires at least five such steps.
      EXPECT_GT(k, 5);  // the kill did reach the steps in between
      break;
    }
  }
}

}  // namespace
}  // namespace zefo
