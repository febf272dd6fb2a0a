/*
 * Pins the exact cuts of PathPart, NamePart and TrimLeadingBlank on drive, folder and bare-name
 * paths. It also shows that the extension tests are plain case-folded substring tests.
 */
#include "core/path_text.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(PathTextTest, PathPartExamples) {
  struct Case {
    const char *path, *part1, *part2, *part7;
  } cases[] = {
      {"C:\\dir\\a.b.exe", "a.b.exe", "a.b", "dir"},
      {"a.exe", "a.exe", "a", ""},
      {"C:\\dir\\readme", "readme", "readme", "dir"},
      {"C:\\dir\\", "", "", "dir"},
      {"C:\\", "", "", ""},
      {"C:", "", "", ""},
      {"readme", "", "", ""},
      {"C:\\Windows\\System32\\a.exe", "a.exe", "a", "Windows"},
      {"C:\\a.b\\readme", "readme", "readme", "a.b"},
      {"dir\\sub\\x.txt", "x.txt", "x", "dir"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathPart(c.path, 1), c.part1) << c.path;
    EXPECT_EQ(PathPart(c.path, 2), c.part2) << c.path;
    EXPECT_EQ(PathPart(c.path, 7), c.part7) << c.path;
    // Part 3 is no known part, so it gives empty text for every path.
    EXPECT_EQ(PathPart(c.path, 3), "") << c.path;
  }
}

TEST(PathTextTest, ExtensionInListIsASubstringTest) {
  const char* list = "SYS LNK VBE HTM HTT EXE DLL VBS VMX TML .DB COM SCR BAT INF TML CMD TXT PIF MSI BMP";
  EXPECT_TRUE(ExtensionInList("C:\\x\\page.html", list));
  // "MSYS" has no dot, yet its tail "SYS" occurs in the list; likewise ".db" matches the list's
  // ".DB".
  EXPECT_TRUE(ExtensionInList("C:\\x\\MSYS", list));
  EXPECT_TRUE(ExtensionInList("C:\\x\\store.db", list));
  EXPECT_TRUE(ExtensionInList("C:\\x\\a.exe", list));
  EXPECT_FALSE(ExtensionInList("C:\\x\\photo.jpg", list));
  EXPECT_TRUE(ExtensionInList("ab", "XABX"));
  EXPECT_TRUE(ExtensionInList("C:\\x.tar", "TAR ZIP GZIP GZ JAR"));
  // The tail ".gz" is absent because the list holds " GZ", not ".GZ".
  EXPECT_FALSE(ExtensionInList("C:\\x.gz", "TAR ZIP GZIP GZ JAR"));
  EXPECT_TRUE(Extension4InList("C:\\A.EXE", ".exe .com"));
  // The four-character tail "AEXE" does not occur in ".EXE".
  EXPECT_FALSE(Extension4InList("C:\\AEXE", ".EXE"));
}

TEST(PathTextTest, NamePartAndLeadingBlank) {
  EXPECT_EQ(NamePart("C:\\dir\\a.exe"), "a.exe");
  EXPECT_EQ(NamePart("a.exe"), "a.exe");
  EXPECT_EQ(NamePart("C:\\dir\\"), "");
  EXPECT_EQ(TrimLeadingBlank(" x "), "x ");
  EXPECT_EQ(TrimLeadingBlank("x"), "x");
  EXPECT_EQ(TrimLeadingBlank(""), "");
}

}  // namespace
}  // namespace zefo
