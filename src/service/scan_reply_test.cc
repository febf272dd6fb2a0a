#include "service/scan_reply.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(ScanReplyTest, EachKindIsWrittenAsClientsReadIt) {
  const struct {
    ScanReply reply;
    const char* text;
  } cases[] = {
      {ScanReply::Found("/t/a.exe", "EICAR-Test-File"), "/t/a.exe: EICAR-Test-File FOUND"},
      {ScanReply::Found("/t/x.zip", "Heuristics.Limits.Exceeded.Encrypted"),
       "/t/x.zip: Heuristics.Limits.Exceeded.Encrypted FOUND"},
      {ScanReply::Clean("stream"), "stream: OK"},
      {ScanReply::Error("/t/b", "Access denied"), "/t/b: Access denied. ERROR"},
      {ScanReply::Excluded("/t/dev"), "/t/dev: Excluded"},
      {ScanReply::RowLine("SUMMARY 3 0 1"), "SUMMARY 3 0 1"},
      // A path whose own last word is FOUND is still only as clean as its kind says.
      {ScanReply::Clean("/t/NOT FOUND"), "/t/NOT FOUND: OK"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyText(c.reply), c.text);
  EXPECT_EQ(ScanReply::Clean("/t/NOT FOUND").kind, ReplyKind::kClean);
}

}  // namespace
}  // namespace zefo
