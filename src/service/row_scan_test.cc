/*
 * Checks both halves of the SCANROWS wire format: the ROW lines the service writes and
 * ParseRowLine reads back, and the request argument that ScanRowsArgument builds and
 * ParseScanRowsArgument takes apart against the service's own stage options.
 */
#include "service/row_scan.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(RowLine, LengthPrefixedNameThenPath) {
  Settings s;
  s.Store(1, 1);
  s.Store(8, 1);
  // The option digits are ck(1)..ck(9) in order, then the entry letter. Digits 3 and 6 come out 1
  // without a Store here, so the default Settings set them.
  EXPECT_EQ(ScanRowsArgument(s, 'f', "/a b/c"), "101001010f /a b/c");
  // The name's length prefix is what lets a name hold ':' and a path hold ': '. Here 15 covers
  // exactly EICAR-Test-File, and 3 covers a:b. Each of these is rejected: a zero length, a length
  // past the line's end, a non-number, a missing field, another kind of line, and a length too
  // large to hold.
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

TEST(RowLine, StageOptionsTravelAndOnlyLowerTheServicesLimits) {
  Settings s;
  s.Store(8, 1);
  EXPECT_EQ(ScanRowsArgument(s, 'r', "/a b", {"--max-filesize=5M", "--all-match"}),
            "001001010r --max-filesize=5M --all-match /a b");
  StageOptions service;
  // The service allows 10 MiB per file and sets no scan-time limit.
  service.limits.max_file_size = 10 << 20;
  service.limits.max_scan_time_ms = 0;  // none
  // A request's limit wins only when it is lower. 5M gives 5 MiB, 50M keeps 10 MiB, max-files=20
  // lowers the 10000 the service has, 0 keeps the service's value, and 500 ms applies where the
  // service has none. /--x is still the path. A bad suffix, an unknown option, a missing path or
  // eight digits rejects the whole argument.
  struct Case {
    std::string argument;
    bool ok;
    int64_t file_size, scan_time, files;
    bool all_match, encrypted;
    std::string path;
  } cases[] = {
      {"000000010f /a b", true, 10 << 20, 0, 10000, false, false, "/a b"},
      {"000000010f --max-filesize=5M /x", true, 5 << 20, 0, 10000, false, false, "/x"},
      {"000000010f --max-filesize=50M --max-files=20 /x", true, 10 << 20, 0, 20, false, false, "/x"},
      {"000000010f --max-filesize=0 --max-scantime=500 /x", true, 10 << 20, 500, 10000, false, false, "/x"},
      {"000000010f --all-match --alert-encrypted /--x", true, 10 << 20, 0, 10000, true, true, "/--x"},
      {"000000010f --max-filesize=5Q /x", false, 0, 0, 0, false, false, ""},
      {"000000010f --fix=delete /x", false, 0, 0, 0, false, false, ""},
      {"000000010f --max-files=3", false, 0, 0, 0, false, false, ""},
      {"00000010f /x", false, 0, 0, 0, false, false, ""},
  };
  for (const Case& c : cases) {
    ScanRowsRequest r;
    EXPECT_EQ(ParseScanRowsArgument(c.argument, service, &r), c.ok) << c.argument;
    if (!c.ok) continue;
    EXPECT_TRUE(r.options.On(Option::kScanArchives));
    EXPECT_EQ(r.stage.limits.max_file_size, c.file_size) << c.argument;
    EXPECT_EQ(r.stage.limits.max_scan_time_ms, c.scan_time) << c.argument;
    EXPECT_EQ(r.stage.limits.max_files, c.files) << c.argument;
    EXPECT_EQ(r.stage.all_match, c.all_match) << c.argument;
    EXPECT_EQ(r.stage.alert_encrypted, c.encrypted) << c.argument;
    EXPECT_EQ(r.path, c.path);
  }
}

}  // namespace
}  // namespace zefo
