#include "service/row_scan.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(RowLine, LengthPrefixedNameThenPath) {
  Settings s;
  s.Store(1, 1);
  s.Store(8, 1);
  EXPECT_EQ(ScanRowsArgument(s, 'f', "/a b/c"), "101001010f /a b/c");
  struct Case {
    std::string line;
    bool ok;
    std::string size, name, path;
  } cases[] = {
      {"ROW 68 15:EICAR-Test-File/tmp/a: b.com", true, "68", "EICAR-Test-File", "/tmp/a: b.com"},
      {"ROW 5 3:a:b/x.zip|> m.txt", true, "5", "a:b", "/x.zip|> m.txt"},
      {"ROW 5 0:/x", false, "", "", ""},
      {"ROW 5 99:abc", false, "", "", ""},
      {"ROW 5 x:abc", false, "", "", ""},
      {"ROW 5", false, "", "", ""},
      {"SUMMARY 1 0", false, "", "", ""},
      {"ROW 5 9999999999:a", false, "", "", ""},
  };
  for (const Case& c : cases) {
    std::string size, name, path;
    EXPECT_EQ(ParseRowLine(c.line, &size, &name, &path), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(path, c.path);
  }
}

}  // namespace
}  // namespace zefo
