/*
 * Tests ReadMail and LooksLikeMail. Each mail is read through a callback that copies every part
 * into a vector, so a test can check the parts' order, names, media types and decoded bytes next
 * to the MailOutcome flags.
 */
#include "unpack/mail_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace zefo {
namespace {

// A copy is kept because the bytes view given to the callback is valid only during the call.
struct Part {
  std::string name, media, bytes;
};

// Returns true for every part, so reading never stops at the callback's request.
MailOutcome Read(const std::string& mail, std::vector<Part>* parts, MailLimits limits = MailLimits()) {
  return ReadMail(mail, limits, [parts](const std::string& name, const std::string& media, std::string_view bytes) {
    parts->push_back({name, media, std::string(bytes)});
    return true;
  });
}

// The attachment is named both by Content-Type and by Content-Disposition. The preamble and
// epilogue are not parts.
const char kNested[] =
    "From: a@example.com\r\n"
    "To: b@example.com\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "preamble\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=inner\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "caf=C3=A9\r\n"
    "--inner\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<html><body>x</body></html>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/octet-stream; name=\"by-type.bin\"\r\n"
    "Content-Disposition: attachment; filename=\"by-disposition.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "TWFu\r\n"
    "--outer\r\n"
    "Content-Type: message/rfc822\r\n"
    "\r\n"
    "Subject: inner\r\n"
    "Content-Type: text/plain; name=inner.txt\r\n"
    "\r\n"
    "attached message\r\n"
    "--outer--\r\n"
    "epilogue\r\n";

// The disposition's filename wins over the type's name. The line end before each boundary is not
// part of the part's bytes.
TEST(MailMessageTest, NestedPartsDecodedAndNamed) {
  std::vector<Part> parts;
  const MailOutcome out = Read(kNested, &parts);
  EXPECT_FALSE(out.damaged);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].bytes, "caf\xC3\xA9");
  EXPECT_EQ(parts[1].media, "text/html");
  EXPECT_EQ(parts[1].bytes, "<html><body>x</body></html>");
  EXPECT_EQ(parts[2].name, "by-disposition.bin");
  EXPECT_EQ(parts[2].bytes, "Man");
  EXPECT_EQ(parts[3].name, "inner.txt");
  EXPECT_EQ(parts[3].bytes, "attached message");
}

// Cutting before the third outer boundary removes the attached message and the closing
// "--outer--". The attachment is still read, and damaged is set.
TEST(MailMessageTest, MissingEndBoundaryIsDamagedButRead) {
  std::string cut(kNested);
  cut.resize(cut.find("--outer\r\nContent-Type: message/rfc822"));
  std::vector<Part> parts;
  const MailOutcome out = Read(cut, &parts);
  EXPECT_TRUE(out.damaged);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2].bytes, "Man");
}

// Thirty multiparts nest far past a max_depth of 5, so the text at the bottom is never reached.
TEST(MailMessageTest, NestingBeyondTheLimitIsNotRead) {
  std::string mail = "From: a\nTo: b\n";
  for (int i = 0; i < 30; ++i) mail += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
  mail += "Content-Type: text/plain\n\ndeep\n";
  std::vector<Part> parts;
  MailLimits limits;
  limits.max_depth = 5;
  const MailOutcome out = Read(mail, &parts, limits);
  EXPECT_TRUE(out.too_deep);
  EXPECT_TRUE(parts.empty());
}

// The first message gives its text body as part 0 and the uuencoded file inside it as part 1,
// under the name on its "begin" line.
TEST(MailMessageTest, MboxMessagesAndUuencodedFiles) {
  const std::string mbox =
      "From a@example.com Thu Jan  1 00:00:00 2026\n"
      "From: a@example.com\nSubject: one\n\nbody one\n"
      "begin 644 cat.txt\n$0V%T\"@``\n`\nend\n"
      "\n"
      "From b@example.com Thu Jan  1 00:00:01 2026\n"
      "From: b@example.com\nSubject: two\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\nTWFu\n";
  std::vector<Part> parts;
  const MailOutcome out = Read(mbox, &parts);
  EXPECT_EQ(out.messages, 2);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[1].name, "cat.txt");
  EXPECT_EQ(parts[1].bytes, "Cat\n");
  EXPECT_EQ(parts[2].bytes, "Man");
}

// Sixteen base64 characters would make twelve bytes. With a limit of 5, the part is given out
// shorter and cut is set.
TEST(MailMessageTest, PartsLargerThanTheLimitAreCut) {
  const std::string mail = "From: a\nTo: b\nContent-Transfer-Encoding: base64\n\nTWFuTWFuTWFuTWFu\n";
  std::vector<Part> parts;
  MailLimits limits;
  limits.max_part_bytes = 5;
  const MailOutcome out = Read(mail, &parts, limits);
  EXPECT_TRUE(out.cut);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_LE(parts[0].bytes.size(), 5u);
}

TEST(MailMessageTest, RecognisedByItsHeaders) {
  struct Case {
    const char* head;
    bool mail;
  } cases[] = {
      {"From: a\r\nTo: b\r\n\r\nx", true},
      {"From someone Thu Jan  1 00:00:00 2026\nSubject: x\n", true},
      {"Received: from x\n\tby y\nMessage-ID: <1@x>\nX-Other: 1\nSubject: cut he", true},
      {"Subject: only one\n\nbody", false},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", false},
      {"plain text\nFrom: a\nTo: b\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeMail(c.head), c.mail) << c.head;
}

}  // namespace
}  // namespace zefo
