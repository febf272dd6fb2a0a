/*
 * Checks header and record parsing, the record cap, first-match lookups, and loading through a
 * fake file system.
 */
#include "signatures/signature_table.h"

#include <gtest/gtest.h>

#include "core/file_helpers.h"
#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

TEST(SignatureTableTest, ParsesHeaderAndRecords) {
  // The header loses "ZEFO-DB " and the trailing X. "A1B2" appears twice, and the lookup gives the
  // first record's name.
  SignatureTable t = SignatureTable::FromText("ZEFO-DB 2015-01-24X\r\nA1B2:Worm.One\r\nFF:Trojan:extra\r\nA1B2:Second");
  EXPECT_EQ(t.definition_date(), "2015-01-24");
  EXPECT_EQ(t.count(), 3);
  EXPECT_EQ(t.count_text(), "3");
  EXPECT_EQ(t.names()[1], "Trojan");
  ASSERT_NE(t.Lookup("A1B2"), nullptr);
  EXPECT_EQ(*t.Lookup("A1B2"), "Worm.One");  // the first record wins
  EXPECT_EQ(t.Lookup("a1b2"), nullptr);      // exact and case-sensitive
  EXPECT_EQ(t.Lookup("A1B"), nullptr);
}

TEST(SignatureTableTest, OneRecordAndShortHeaders) {
  // A 9-character header leaves an empty date, and the record line loses its first character, here
  // X.
  SignatureTable one = SignatureTable::FromText("123456789\rX4D:Name");
  EXPECT_EQ(one.definition_date(), "");
  EXPECT_EQ(one.count(), 1);
  EXPECT_EQ(*one.Lookup("4D"), "Name");
  // Each of these texts gives no records: no carriage return, an empty line, a lone line feed, or
  // a line without a colon.
  for (const char* text : {"", "short", "12345678", "hdr\r", "hdr\r\n", "hdr\r\nno colon here\r\n"}) {
    SignatureTable t = SignatureTable::FromText(text);
    EXPECT_EQ(t.count(), 0) << text;
    EXPECT_EQ(t.Lookup(""), nullptr) << text;
  }
}

TEST(SignatureTableTest, KeepsAtMost32767Records) {
  std::string text = "HEADER..DATE.";
  // 40,000 records numbered from 0: "32766" is the last one kept and "32767" the first one
  // dropped.
  for (int i = 0; i < 40000; ++i) text += "\r\n" + std::to_string(i) + ":N" + std::to_string(i);
  SignatureTable t = SignatureTable::FromText(text);
  EXPECT_EQ(t.count(), 32767);
  EXPECT_EQ(*t.Lookup("32766"), "N32766");
  EXPECT_EQ(t.Lookup("32767"), nullptr);
  // The moved table still works because its index's vectors carry their buffers along.
  SignatureTable moved = std::move(t);
  EXPECT_EQ(*moved.Lookup("100"), "N100");
}

TEST(SignatureTableTest, LoadsEitherContainerFormAndSurvivesBadFiles) {
  FakeFileSystem fs;
  FileAccess fa(&fs);
  std::string text = "12345678TODAY.\r\nABC:Name";
  Bytes packed = ToBytes(text);
  EncodeByte(packed, packed.size());
  fs.PutFile("C:\\db1.dbC", ToText(packed));
  // A stored container and a plain text must parse to the same table as the encoded one.
  fs.PutFile("C:\\stored.dbC", "HE0\r" + text);
  fs.PutFile("C:\\plain.dbC", text);  // no container: rejected, parsed as read
  for (const char* path : {"C:\\db1.dbC", "C:\\stored.dbC", "C:\\plain.dbC"}) {
    SignatureTable t;
    ASSERT_TRUE(LoadSignatureDatabase(fa, path, &t)) << path;
    EXPECT_EQ(t.definition_date(), "TODAY") << path;
    EXPECT_EQ(*t.Lookup("ABC"), "Name") << path;
  }
  SignatureTable t;
  EXPECT_FALSE(LoadSignatureDatabase(fa, "C:\\missing.dbC", &t));
  EXPECT_EQ(t.count(), 0);
  fs.PutFile("C:\\empty.dbC", "");
  // An empty file opens and reads, so it loads, with no records.
  EXPECT_TRUE(LoadSignatureDatabase(fa, "C:\\empty.dbC", &t));
  EXPECT_EQ(t.count(), 0);
  // Every path, including the failing ones, closes its handle.
  EXPECT_EQ(fa.OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace zefo
