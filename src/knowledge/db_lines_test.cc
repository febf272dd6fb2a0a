/*
 * Checks the database line parsers against tables of single lines, each run through a fresh
 * builder. A case states whether the line parses and, for hash lines, the kind it was counted
 * under or the reason it was skipped. The ignore-list test builds a set with ParseIgnoreLine and
 * feeds it back through the same helper, so both parsers are checked together.
 */
#include "knowledge/db_lines.h"

#include <gtest/gtest.h>

namespace zefo::knowledge {
namespace {

// Outcome of one ParseDatabaseLine call: its return value and the two tallies it left in the
// context.
struct Parsed {
  bool ok;
  std::map<std::string, uint64_t> counts, skipped;
};

// Each call gets its own IndexBuilder and tallies, so no case sees another's records; the suffix
// is the unofficial one, and a failing line must also leave a non-empty reason.
Parsed Parse(LineKind kind, const std::string& line, const std::set<std::string>& ignored = {}) {
  IndexBuilder builder;
  Parsed p;
  LineContext ctx;
  ctx.builder = &builder;
  ctx.suffix = ".UNOFFICIAL";
  ctx.ignored = &ignored;
  ctx.counts = &p.counts;
  ctx.skipped = &p.skipped;
  std::string why;
  p.ok = ParseDatabaseLine(kind, line, ctx, &why);
  if (!p.ok) {
    EXPECT_FALSE(why.empty()) << line;
  }
  return p;
}

// The digest length picks md5, sha1 or sha256 (32, 40 or 64 hex digits, either case). A size of *
// passes with minimum level 73 but fails with 72 or none. A minimum above kEngineLevel (217 >
// 216), a maximum below it (215) or an empty maximum makes the line skipped, not failed. Hex
// sizes, a 31-digit digest and an empty name fail, and section lines want the size before the
// digest.
TEST(DbLinesTest, HashLines) {
  const std::string md5 = "44d88612fea8a8f36de82e1278abb02f";
  struct Case {
    LineKind kind;
    std::string line;
    bool ok;
    const char* counted;  // the kind counted as loaded, or the reason skipped
  } cases[] = {
      {LineKind::kFileHash, md5 + ":68:Eicar", true, "hash md5"},
      {LineKind::kFileHash, std::string(40, 'a') + ":68:S1", true, "hash sha1"},
      {LineKind::kFileHash, std::string(64, 'B') + ":68:S256", true, "hash sha256"},
      {LineKind::kFileHash, md5 + ":*:Any:73", true, "hash md5"},
      {LineKind::kFileHash, md5 + ":*:Any", false, nullptr},
      {LineKind::kFileHash, md5 + ":*:Any:72", false, nullptr},
      {LineKind::kFileHash, md5 + ":68:Late:217", true, "functionality level"},
      {LineKind::kFileHash, md5 + ":68:Old:1:215", true, "functionality level"},
      {LineKind::kFileHash, md5 + ":68:EmptyMax:1:", true, "functionality level"},
      {LineKind::kFileHash, md5 + ":0x44:Hex", false, nullptr},
      {LineKind::kFileHash, md5.substr(1) + ":68:Short", false, nullptr},
      {LineKind::kFileHash, md5 + ":68:", false, nullptr},
      {LineKind::kSectionHash, "512:" + md5 + ":Sec", true, "section hash md5"},
      {LineKind::kSectionHash, md5 + ":512:Swapped", false, nullptr},
      {LineKind::kImportHash, md5 + ":61:Imp", true, "import hash md5"},
      {LineKind::kAllow, md5 + ":68:Whatever", true, "allow md5"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.kind, c.line);
    EXPECT_EQ(p.ok, c.ok) << c.line;
    if (c.ok) {
      // A line that parses lands in exactly one of the two tallies under the expected key, so the
      // two counts add up to 1 whether it was loaded or skipped.
      EXPECT_EQ(p.counts.count(c.counted) + p.skipped.count(c.counted), 1u) << c.line;
    }
  }
}

// For body lines, EP offsets fail for target 0 and pass for target 1, EOF takes only a minus, *
// takes no range, target -1 fails and 15 passes, and a two-byte pattern fails. Logical lines need
// an Engine range placed before Target, as many subsignatures as the expression names, and PCRE
// entries with known flags and a valid pattern.
TEST(DbLinesTest, BodyAndLogicalLines) {
  struct Case {
    LineKind kind;
    const char* line;
    bool ok;
  } cases[] = {
      {LineKind::kBody, "N:0:*:414243", true},
      {LineKind::kBody, "N:1:EP+0:414243", true},
      {LineKind::kBody, "N:0:EP+0:414243", false},
      {LineKind::kBody, "N:0:EOF-10,2:414243", true},
      {LineKind::kBody, "N:0:EOF+10:414243", false},
      {LineKind::kBody, "N:0:*,5:414243", false},
      {LineKind::kBody, "N:0:0x8:414243", false},
      {LineKind::kBody, "N:-1:*:414243", false},
      {LineKind::kBody, "N:15:*:414243", true},
      {LineKind::kBody, "N:0:*:414243:1:216:9", false},
      {LineKind::kBody, "N:0:*:4142", false},
      {LineKind::kBody, "N:0:*:deadbeef # x", false},
      {LineKind::kBody, ":0:*:414243", false},
      {LineKind::kLogical, "L;Target:0;0&1;414243;444546", true},
      {LineKind::kLogical, "L;Engine:51-255,Target:0;0;414243::iw", true},
      {LineKind::kLogical, "L;Target:0;0;414243::q", false},
      {LineKind::kLogical, "L;Target:0;0&1;414243", false},
      {LineKind::kLogical, "L;Target:0;0;414243;", false},
      {LineKind::kLogical, "L;Engine:51-255;0;414243", false},
      {LineKind::kLogical, "L;Target:0,Engine:51-255;0;414243", false},
      {LineKind::kLogical, "L;FileSize:1-2,Target:0;0;414243", false},
      {LineKind::kLogical, "L;Engine:51,Target:0;0;414243", false},
      {LineKind::kLogical, "L;Engine:81-255,Target:0;0&1;414243;0/a+b/gi", true},
      {LineKind::kLogical, "L;Engine:81-255,Target:0;0&1;414243;1/a+b/", false},
      {LineKind::kLogical, "L;Engine:81-255,Target:0;0&1;414243;0/a+b/q", false},
      {LineKind::kLogical, "L;Engine:81-255,Target:0;0&1;414243;0/(/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.kind, c.line).ok, c.ok) << c.line;
}

// Entries match either by name alone or by name plus the digest of the whole line; the legacy
// three-field form keeps only the name.
TEST(DbLinesTest, IgnoredNamesAreDroppedByNameOrLineDigest) {
  std::set<std::string> ignored;
  std::string why;
  ASSERT_TRUE(ParseIgnoreLine("Drop.Me", false, &ignored, &why));
  ASSERT_TRUE(ParseIgnoreLine("By.Line:4a3b1ec9b50b4ab45b5fe5bc1e4f6c8a", false, &ignored, &why));
  EXPECT_EQ(Parse(LineKind::kBody, "Drop.Me:0:*:414243", ignored).skipped.count("ignored"), 1u);
  EXPECT_EQ(Parse(LineKind::kBody, "Keep.Me:0:*:414243", ignored).counts.count("body"), 1u);
  // A digest that is not the line's keeps the signature.
  EXPECT_EQ(Parse(LineKind::kBody, "By.Line:0:*:414243", ignored).counts.count("body"), 1u);
  EXPECT_FALSE(ParseIgnoreLine("A:B:C", false, &ignored, &why));
  EXPECT_TRUE(ParseIgnoreLine("db.ndb:9:Old.Form", true, &ignored, &why));
  EXPECT_EQ(ignored.count("Old.Form"), 1u);
}

}  // namespace
}  // namespace zefo::knowledge
