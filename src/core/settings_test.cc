/*
 * Tests the settings file against a fake file system that holds the program folder. The tests
 * cover the round trip of the design values and loads from missing, partial and damaged files.
 * They also check that reactions run only for changed boxes and that a failed save leaves the old
 * file as it was.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include "core/file_helpers.h"
#include "core/he3.h"
#include "core/xor_codec.h"
#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

// A settings file holding exactly `text` inside its container.
std::string SettingsFileWith(const std::string& text) {
  // Builds the container the way SaveSettings does, encoding and then XOR, so any text, malformed
  // included, can be placed in a file.
  Bytes b = ToBytes(text);
  EncodeByte(b, b.size());
  SimpleXor x;
  x.EncryptByte(b, kFileFormatXorKey);
  return ToText(b);
}

class SettingsTest : public ::testing::Test {
 protected:
  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  const std::string path_ = "C:\\app\\Setting.ini";
  void SetUp() override { fs_.PutFolder("C:\\app"); }
};

TEST_F(SettingsTest, DesignValuesSaveAndLoadBack) {
  Settings s;
  EXPECT_EQ(s.ToText(), "0 0 1 0 0 1 0 0 0");
  ASSERT_TRUE(SaveSettings(fa_, path_, s));
  std::string raw;
  ASSERT_TRUE(fs_.GetFile(path_, &raw));
  Bytes b = ToBytes(raw);
  SimpleXor x;
  x.DecryptByte(b, kFileFormatXorKey);
  ASSERT_FALSE(DecodeByte(b, b.size()).rejected());
  EXPECT_EQ(ToText(b), "0\r0\r1\r0\r0\r1\r0\r0\r0\r");
  Settings loaded;
  // Box 1 is changed first; the load reading back 0 there shows that it overwrites values rather
  // than only adding to them.
  loaded.Set(1, 1);
  ASSERT_TRUE(LoadSettings(fa_, path_, &loaded));
  EXPECT_EQ(loaded.ToText(), "0 0 1 0 0 1 0 0 0");
}

TEST_F(SettingsTest, MissingFileChangesNothing) {
  Settings s;
  s.Set(8, 1);
  EXPECT_FALSE(LoadSettings(fa_, path_, &s));
  // A folder's path is not an existing file, so it is refused in the same way.
  EXPECT_FALSE(LoadSettings(fa_, "C:\\app", &s));
  EXPECT_EQ(s.ToText(), "0 0 1 0 0 1 0 1 0");
}

TEST_F(SettingsTest, PartialAndDamagedFilesEndTheLoadAtThatPiece) {
  // Each case starts from fresh design values; e.g. "1\r3\r1\r" sets box 1, then stops at 3, so
  // boxes 2 to 9 keep "0 1 0 0 1 0 0 0".
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"1\r1\r0\r", "1 1 0 0 0 1 0 0 0"},                        // only the first three
      {"1\r1\r0\r1", "1 1 0 0 0 1 0 0 0"},                       // the piece after the last CR is unused
      {"1\rx\r1\r", "1 0 1 0 0 1 0 0 0"},                        // a damaged piece ends the load
      {"1\r3\r1\r", "1 0 1 0 0 1 0 0 0"},                        // values 0 to 2 only
      {"2\r2\r1\r1\r1\r1\r1\r1\r1\r1\r", "2 2 1 1 1 1 1 1 1"},   // a tenth value is ignored
      {"\r1\r", "0 0 1 0 0 1 0 0 0"},                            // an empty piece is no value
      {" 1 \r", "1 0 1 0 0 1 0 0 0"},
      {"0\r0\r2\r0\r0\r2\r2\r0\r0\r", "0 0 0 0 0 0 0 0 0"},      // grayed 3, 6, 7 react to unchecked
  };
  for (const Case& c : cases) {
    fs_.PutFile(path_, SettingsFileWith(c.text));
    Settings s;
    EXPECT_TRUE(LoadSettings(fa_, path_, &s)) << c.text;
    EXPECT_EQ(s.ToText(), c.result) << c.text;
  }
  // Bytes outside the container format still count as an existing file: the load returns true,
  // sets no box, and must not leave its handle open.
  fs_.PutFile(path_, "garbage that is neither XOR nor HE3");
  Settings s;
  EXPECT_TRUE(LoadSettings(fa_, path_, &s));
  EXPECT_EQ(s.ToText(), "0 0 1 0 0 1 0 0 0");
  EXPECT_EQ(fa_.OpenHandleCount(), 0u);
}

TEST_F(SettingsTest, ReactionsRunOnlyForChangedBoxes) {
  fs_.PutFile(path_, SettingsFileWith("0\r0\r1\r0\r0\r1\r1\r0\r0\r"));
  Settings s;
  std::vector<int> changed;
  ASSERT_TRUE(LoadSettings(fa_, path_, &s, [&](int box) { changed.push_back(box); }));
  // Boxes 3 and 6 already hold 1 in the design values, so Set returns false for them and their
  // reaction is not reported.
  EXPECT_EQ(changed, std::vector<int>{7});  // protection on: only box 7 differs from the design values
  EXPECT_TRUE(s.On(Option::kEnableProtection));
}

TEST_F(SettingsTest, AFailedSaveKeepsTheOldFile) {
  fs_.PutFile(path_, "old");
  // The hook fails every move, so the written replacement can't take the old file's place and the
  // old bytes must remain.
  fs_.fail_hook = [](const std::string& op, const std::string&) { return op == "move"; };
  EXPECT_FALSE(SaveSettings(fa_, path_, Settings()));
  std::string raw;
  fs_.GetFile(path_, &raw);
  EXPECT_EQ(raw, "old");
}

}  // namespace
}  // namespace zefo
