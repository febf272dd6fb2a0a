/*
 * Checks the authoring tool against a fake file system. The test compares the fingerprint with a
 * direct SampleFingerprint of the same file, encodes and decodes a file back to its bytes, and
 * expects no output when Text1 names a folder.
 */
#include "app/authoring_tool.h"

#include <gtest/gtest.h>

#include "core/file_helpers.h"
#include "platform/fake/fake_file_system.h"
#include "signatures/fingerprint.h"

namespace zefo {
namespace {

TEST(AuthoringTool, FingerprintAndRoundTrip) {
  FakeFileSystem fs;
  FileAccess files(&fs);
  std::string bytes;
  // Each byte is the low byte of i * 7 + 0x80 (0x80, 0x87, and so on), giving 5000 bytes of mostly
  // non-text values.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 + 0x80);
  fs.PutFile("C:\\s\\sample.exe", bytes);
  AuthoringTool tool(&files);
  tool.view().text1 = "C:\\s\\sample.exe";
  tool.ClickGetChecksum();
  const int32_t h = OpenFileForRead(files, "C:\\s\\sample.exe");
  EXPECT_EQ(tool.view().text2, SampleFingerprint(files, h));
  CloseFile(files, h);
  EXPECT_FALSE(tool.view().text2.empty());

  tool.view().text3 = "C:\\s\\sample.enc";
  tool.ClickEncrypt();
  tool.view().text1 = "C:\\s\\sample.enc";
  tool.view().text4 = "C:\\s\\sample.dec";
  tool.ClickDecrypt();
  std::string encoded, decoded;
  ASSERT_TRUE(fs.GetFile("C:\\s\\sample.enc", &encoded));
  ASSERT_TRUE(fs.GetFile("C:\\s\\sample.dec", &decoded));
  // The encoded copy must differ from the input, and decoding it must restore the input exactly.
  EXPECT_NE(encoded, bytes);
  EXPECT_EQ(decoded, bytes);
}

TEST(AuthoringTool, MissingInputDoesNothing) {
  FakeFileSystem fs;
  FileAccess files(&fs);
  fs.PutFolder("C:\\s");
  AuthoringTool tool(&files);
  // The test expects a folder to give no fingerprint and no output file.
  tool.view().text1 = "C:\\s";  // a folder
  tool.view().text3 = "C:\\s\\out";
  tool.ClickGetChecksum();
  tool.ClickEncrypt();
  EXPECT_EQ(tool.view().text2, "");
  EXPECT_EQ(fs.GetAttributes("C:\\s\\out"), attr::kInvalid);
}

}  // namespace
}  // namespace zefo
