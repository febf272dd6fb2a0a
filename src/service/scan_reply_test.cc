/*
 * Checks the text written for each reply kind. It also checks that PathReplies, for a given file
 * outcome, gives the lines a path command sends with every_name and alert_exceeds_max on or off.
 */
#include "service/scan_reply.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

// The last case shows that the kind, not the subject's words, decides the suffix: a path ending in
// NOT FOUND still reads OK.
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

// One file's outcome with objects given as (name or reason, skipped).
FileOutcome OutcomeOf(Outcome kind, const std::string& host, std::vector<std::pair<std::string, bool>> objects,
                      bool folder = false) {
  FileOutcome o;
  o.outcome = kind;
  o.file.host = host;
  // Only the part after "/t" is kept, so host "/t/x.zip" becomes machine path "C:\t/x.zip".
  o.file.machine = "C:\\t" + host.substr(2);
  o.folder = folder;
  for (const auto& [name, skipped] : objects) {
    ObjectOutcome object;
    object.skipped = skipped;
    if (skipped) {
      // A skipped object's text must be a skip reason name, which is parsed into reason; the row
      // still carries the same text as its name.
      EXPECT_TRUE(SkipReasonFromName(name, &object.reason)) << name;
    }
    object.row = {name, o.file.machine, "0"};
    o.objects.push_back(object);
  }
  return o;
}

// two_names mixes detections with a skipped MaxFileSize object, and limits has only skips. Without
// the alert, limits gives no line. The unreadable file and the closed folder give one Access
// denied line, whatever every and alert say. Clean and ignored outcomes give nothing even with
// both flags on.
TEST(ScanReplyTest, PathRepliesAreAViewOfTheJobsOutcomes) {
  const FileOutcome two_names = OutcomeOf(Outcome::kFound, "/t/x.zip", {{"A.One", false}, {"MaxFileSize", true}, {"B.Two", false}});
  const FileOutcome limits = OutcomeOf(Outcome::kNotFullyScanned, "/t/big.zip", {{"MaxFileSize", true}, {"Encrypted", true}});
  const FileOutcome unreadable = OutcomeOf(Outcome::kNotFullyScanned, "/t/hidden.com", {{"Unreadable", true}});
  const FileOutcome closed = OutcomeOf(Outcome::kNotFullyScanned, "/t/closed", {{"Unreadable", true}}, true);
  const struct {
    const FileOutcome& outcome;
    bool every, alert;
    std::vector<std::string> lines;
  } cases[] = {
      {two_names, false, false, {"/t/x.zip: A.One FOUND"}},
      {two_names, true, false, {"/t/x.zip: A.One FOUND", "/t/x.zip: B.Two FOUND"}},
      // Detections first, then what the limits cut short.
      {two_names, true, true,
       {"/t/x.zip: A.One FOUND", "/t/x.zip: B.Two FOUND", "/t/x.zip: Heuristics.Limits.Exceeded.MaxFileSize FOUND"}},
      {limits, false, false, {}},
      {limits, false, true, {"/t/big.zip: Heuristics.Limits.Exceeded.MaxFileSize FOUND"}},
      {limits, true, true,
       {"/t/big.zip: Heuristics.Limits.Exceeded.MaxFileSize FOUND", "/t/big.zip: Heuristics.Limits.Exceeded.Encrypted FOUND"}},
      {unreadable, false, true, {"/t/hidden.com: Access denied. ERROR"}},
      {closed, true, false, {"/t/closed: Access denied. ERROR"}},
      {OutcomeOf(Outcome::kExcluded, "/t/dev", {}, true), false, false, {"/t/dev: Excluded"}},
      {OutcomeOf(Outcome::kClean, "/t/a.txt", {}), true, true, {}},
      {OutcomeOf(Outcome::kIgnored, "/t/a.jpg", {}), true, true, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const ScanReply& r : PathReplies(c.outcome, c.every, c.alert)) lines.push_back(ReplyText(r));
    EXPECT_EQ(lines, c.lines) << c.outcome.file.host << " every " << c.every << " alert " << c.alert;
  }
}

}  // namespace
}  // namespace zefo
