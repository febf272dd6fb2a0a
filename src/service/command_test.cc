/*
 * Table-driven tests of the command layer. Each case runs under SCOPED_TRACE, so a failure names
 * its input. Only complete frames have their framing, text and consumed length checked. The last
 * test pins which kinds a session admits and that the name list has single blanks.
 */
#include "service/command.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

using namespace std::string_literals;

TEST(CommandFrame, FindsEachFormsEnd) {
  struct Case {
    // Built with the s suffix where the bytes hold a NUL, since a plain literal made into
    // std::string stops at its first NUL.
    std::string bytes;
    bool eof;
    CommandFrame::Status status;
    Framing framing;
    std::string text;
    size_t consumed;
  } cases[] = {
      {"zPING\0rest"s, false, CommandFrame::kComplete, Framing::kNull, "PING", 6},
      {"nPING\nrest", false, CommandFrame::kComplete, Framing::kNewline, "PING", 6},
      {"PING\n", false, CommandFrame::kComplete, Framing::kLegacy, "PING", 5},
      {"zSCAN /a\nb\0"s, false, CommandFrame::kComplete, Framing::kNull, "SCAN /a\nb", 11},  // LF is path
      {"zPING", false, CommandFrame::kNeedMore, Framing::kNull, "", 0},
      {"zPING\n", false, CommandFrame::kNeedMore, Framing::kNull, "", 0},
      {"PING", false, CommandFrame::kNeedMore, Framing::kLegacy, "", 0},
      {"PING", true, CommandFrame::kComplete, Framing::kLegacy, "PING", 4},  // old form ends at EOF
      {"zPING", true, CommandFrame::kNeedMore, Framing::kNull, "", 0},
      {"z\0"s, false, CommandFrame::kComplete, Framing::kNull, "", 2},
      {"", false, CommandFrame::kNeedMore, Framing::kLegacy, "", 0},
      {std::string(20, 'x'), false, CommandFrame::kTooLong, Framing::kLegacy, "", 0},
      {"z" + std::string(18, 'x') + "\0"s, false, CommandFrame::kTooLong, Framing::kNull, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A max_length of 16 makes the 20-byte run of 'x' too long. The 20-byte NUL-framed case is too
    // long too, although it ends in its NUL, because that NUL lies past the 16 searched bytes.
    const CommandFrame f = NextCommandFrame(c.bytes, 16, c.eof);
    EXPECT_EQ(f.status, c.status);
    // Incomplete and too-long frames leave the other fields at their defaults, so only the status
    // is compared for them.
    if (f.status != CommandFrame::kComplete) continue;
    EXPECT_EQ(f.framing, c.framing);
    // The text is read back through text_begin and text_length: "z\0" gives empty text with
    // consumed 2, and in "zSCAN /a\nb\0" the LF stays in the text.
    EXPECT_EQ(c.bytes.substr(f.text_begin, f.text_length), c.text);
    EXPECT_EQ(f.consumed, c.consumed);
  }
}

TEST(ParseCommand, NamesAreExactAndPathsVerbatim) {
  struct Case {
    std::string text;
    Framing framing;
    CommandKind kind;
    std::string argument;
  } cases[] = {
      {"PING", Framing::kNull, CommandKind::kPing, ""},
      {"PING", Framing::kLegacy, CommandKind::kPing, ""},
      {"ping", Framing::kNull, CommandKind::kUnknown, ""},
      {"PING ", Framing::kNull, CommandKind::kUnknown, ""},
      {"PINGX", Framing::kNull, CommandKind::kUnknown, ""},
      {"VERSION", Framing::kNewline, CommandKind::kVersion, ""},
      {"VERSIONCOMMANDS", Framing::kNewline, CommandKind::kVersionCommands, ""},
      {"VERSIONCOMMANDS", Framing::kLegacy, CommandKind::kUnknown, ""},  // needs a prefix
      {"INSTREAM", Framing::kLegacy, CommandKind::kUnknown, ""},
      {"IDSESSION", Framing::kLegacy, CommandKind::kUnknown, ""},
      {"INSTREAM", Framing::kNull, CommandKind::kInstream, ""},
      {"FILDES", Framing::kLegacy, CommandKind::kFildes, ""},
      {"SCAN /tmp/a b", Framing::kNull, CommandKind::kScan, "/tmp/a b"},
      {"SCAN  /x", Framing::kNull, CommandKind::kScan, " /x"},
      {"SCAN ", Framing::kNull, CommandKind::kScan, ""},
      {"SCAN", Framing::kNull, CommandKind::kUnknown, ""},
      {"CONTSCAN /x", Framing::kLegacy, CommandKind::kContScan, "/x"},
      {"MULTISCAN /x", Framing::kNull, CommandKind::kMultiScan, "/x"},
      {"ALLMATCHSCAN /x", Framing::kNull, CommandKind::kAllMatchScan, "/x"},
      {"QUIT", Framing::kNull, CommandKind::kShutdown, ""},
      {"SHUTDOWN", Framing::kNull, CommandKind::kShutdown, ""},
      {"RELOAD", Framing::kNull, CommandKind::kReload, ""},
      {"STATS", Framing::kNull, CommandKind::kStats, ""},
      {"END", Framing::kNull, CommandKind::kEnd, ""},
      {"", Framing::kNull, CommandKind::kUnknown, ""},
      {std::string("PI\0NG", 5), Framing::kNewline, CommandKind::kUnknown, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A no-path name must be the whole text, so "PING " and "PINGX" fail. A path name needs its
    // blank: "SCAN" fails, while "SCAN " gives an empty path. The old form rejects prefix-only
    // names such as VERSIONCOMMANDS, INSTREAM and IDSESSION.
    const Command cmd = ParseCommand(c.text, c.framing);
    EXPECT_EQ(cmd.kind, c.kind);
    EXPECT_EQ(cmd.argument, c.argument);
  }
}

TEST(ParseCommand, SessionsCarryOnlyTheirCommands) {
  // kUnknown has no row in the table, so AllowedInSession answers false for it.
  EXPECT_TRUE(AllowedInSession(CommandKind::kScan));
  EXPECT_TRUE(AllowedInSession(CommandKind::kInstream));
  EXPECT_TRUE(AllowedInSession(CommandKind::kFildes));
  EXPECT_FALSE(AllowedInSession(CommandKind::kContScan));
  EXPECT_FALSE(AllowedInSession(CommandKind::kIdSession));
  EXPECT_FALSE(AllowedInSession(CommandKind::kShutdown));
  EXPECT_FALSE(AllowedInSession(CommandKind::kUnknown));
  // IDSESSION is listed although a session cannot carry it.
  EXPECT_NE(CommandNames().find("IDSESSION"), std::string::npos);
  EXPECT_EQ(CommandNames().find("  "), std::string::npos);
}

}  // namespace
}  // namespace zefo
