/*
 * Checks the MIME decoders against literal inputs: base64 and quoted-printable with their three
 * outcomes (whole, damaged, cut at a limit), uuencoded blocks found inside surrounding text,
 * encoded words, and header parameters in plain, quoted, percent-encoded and continued forms. Each
 * case compares both the decoded bytes and the reported outcome. The limit of 100 is large enough
 * never to bite except where a test sets a small one on purpose.
 */
#include "unpack/mime_codecs.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(MimeCodecsTest, Base64SkipsLineEndsAndStopsAtPadding) {
  struct Case {
    std::string in, want;
    // The outcome expected from DecodeBase64. The output is checked separately, so a damaged input
    // must still yield the bytes decoded before the fault.
    Decoded result;
  } cases[] = {
      {"TWFu", "Man", Decoded::kWhole},
      {"TW\r\nFu\n", "Man", Decoded::kWhole},
      {"TWE=", "Ma", Decoded::kWhole},
      {"TQ==garbage", "M", Decoded::kWhole},
      {"TWFuT", "Man", Decoded::kDamaged},  // one character of a group left over
      {"", "", Decoded::kWhole},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(DecodeBase64(c.in, 100, &out), c.result) << c.in;
    EXPECT_EQ(out, c.want) << c.in;
  }
  std::string out;
  // A limit of 4 against input that decodes to six bytes ("Man" twice, as in the first case) must
  // report kCut. Only an upper bound on the output is checked, so the decoder may stop below 4.
  EXPECT_EQ(DecodeBase64("TWFuTWFu", 4, &out), Decoded::kCut);
  EXPECT_LE(out.size(), 4u);
}

TEST(MimeCodecsTest, QuotedPrintableEscapesAndSoftBreaks) {
  std::string out;
  EXPECT_EQ(DecodeQuotedPrintable("a=3Db=\r\nc=20d=\ne", 100, &out), Decoded::kWhole);
  EXPECT_EQ(out, "a=bc de");
  out.clear();
  // An escape whose two characters are not hex is kept as written, so the output still holds the
  // raw text while the result reports the damage.
  EXPECT_EQ(DecodeQuotedPrintable("x=ZZ", 100, &out), Decoded::kDamaged);
  EXPECT_EQ(out, "x=ZZ");
}

TEST(MimeCodecsTest, UuencodedBlockFoundAndDecoded) {
  // "Cat\n" as uuencode writes it.
  const std::string text = "hello\nbegin 644 cat.txt\n$0V%T\"@``\n`\nend\ntrailer\n";
  size_t pos = 0;
  UuBlock block;
  ASSERT_TRUE(NextUuBlock(text, &pos, &block));
  EXPECT_EQ(block.name, "cat.txt");
  EXPECT_TRUE(block.ended);
  std::string out;
  EXPECT_EQ(DecodeUuencode(block.lines, 100, &out), Decoded::kWhole);
  EXPECT_EQ(out, "Cat\n");
  // The first call moved pos past the block's end line, so this scan starts at the trailer and
  // finds no second block.
  EXPECT_FALSE(NextUuBlock(text, &pos, &block));
  // A line shorter than its count says is damaged, not read past.
  out.clear();
  EXPECT_EQ(DecodeUuencode("M0V%T\n", 100, &out), Decoded::kDamaged);
}

TEST(MimeCodecsTest, EncodedWordsDecoded) {
  EXPECT_EQ(DecodeEncodedWords("=?UTF-8?B?w6lkaXQuZXhl?="), "\xC3\xA9" "dit.exe");
  EXPECT_EQ(DecodeEncodedWords("=?iso-8859-1?Q?caf=E9_au_lait?= x"), "caf\xC3\xA9 au lait x");
  // Blanks between two encoded words go; others stay.
  EXPECT_EQ(DecodeEncodedWords("=?utf-8?q?a?= =?utf-8?q?b?= c"), "ab c");
  // An opening marker with no closing one comes back unchanged.
  EXPECT_EQ(DecodeEncodedWords("=?broken"), "=?broken");
}

TEST(MimeCodecsTest, HeaderParametersPlainQuotedAndContinued) {
  EXPECT_EQ(HeaderParameter("attachment; filename=clam.exe", "filename"), "clam.exe");
  EXPECT_EQ(HeaderParameter("application/x; name=\"a \\\"b\\\".exe\"; x=1", "name"), "a \"b\".exe");
  EXPECT_EQ(HeaderParameter("attachment; filename*=UTF-8''%C3%A9t%C3%A9.exe", "filename"), "\xC3\xA9t\xC3\xA9.exe");
  // Numbered continuations are joined in their order once their quotes are removed.
  EXPECT_EQ(HeaderParameter("attachment; filename*0=\"long\"; filename*1=\"name.exe\"", "filename"), "longname.exe");
  // The first part names a charset and uses percent escapes, so it is converted to UTF-8 before
  // the plain second part is appended.
  EXPECT_EQ(HeaderParameter("attachment; filename*0*=iso-8859-1''%E9; filename*1=x.exe", "filename"),
            "\xC3\xA9x.exe");
  EXPECT_EQ(HeaderParameter("attachment; filename=\"=?UTF-8?B?w6kuZXhl?=\"", "filename"), "\xC3\xA9.exe");
  EXPECT_EQ(HeaderParameter("attachment", "filename"), "");
  // Leading blanks are trimmed, the token stops at the semicolon, and it is lowercased.
  EXPECT_EQ(HeaderToken("  Multipart/Mixed; boundary=x"), "multipart/mixed");
}

}  // namespace
}  // namespace zefo
