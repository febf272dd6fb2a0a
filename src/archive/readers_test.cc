/*
 * Tests the archive readers through Cls_GetFileType on a fake file system, with ZIP, GZIP and TAR
 * archives built in memory. MakeZip, Gzip and TarMember write the formats, letting a test set a
 * wrong CRC, size or flag. The fixture hands each unpacked member to a callback that records name,
 * data and report path, and RecordingSink records every message, so tests check both what was
 * handed over and what was reported. ScanAll follows a scan: list once, then unpack each member
 * under its own selection.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/file_type.h"
#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

// Keeps each message text and answers OK to every one.
class RecordingSink : public MessageSink {
 public:
  MessageAnswer Show(const std::string& text, const std::string&, MessageIcon, MessageButtons) override {
    texts.push_back(text);
    return MessageAnswer::kOk;
  }
  std::vector<std::string> texts;
};

// Appends the n low bytes of v, least significant first, as ZIP and GZIP store numbers; Le(&s,
// 0x1234, 2) adds 0x34 then 0x12.
void Le(std::string* s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t Crc(const std::string& d) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size())));
}

// Raw Deflate at level 6 (window bits -15, no zlib wrapper), the form ZIP method 8 and a GZIP body
// carry.
std::string RawDeflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct ZipMember {
  std::string name, data;
  int method = 0;  // 0 stored, 8 deflated, anything else stored as it is
  uint16_t flags = 0;
  int64_t crc = -1, usize = -1;  // overrides of the recorded values
};

// Writes each member's local header and data, then one central header per member, then the end
// record and comment. Both headers record version 20, the flags, method, DOS time 0x6000 and date
// 0x5A21, CRC and sizes; time 0x6000 is hour 0x6000 >> 11 = 12 and date 0x5A21 is year 45 + 1980 =
// 2025, month 1, day 1, the 2025-01-01 12:00:00 that the listing test expects.
std::string MakeZip(const std::vector<ZipMember>& members, const std::string& comment = "") {
  std::string out, central;
  for (const ZipMember& m : members) {
    const std::string packed = m.method == 8 ? RawDeflate(m.data) : m.data;
    const uint32_t crc = m.crc >= 0 ? static_cast<uint32_t>(m.crc) : Crc(m.data);
    const uint32_t usize = m.usize >= 0 ? static_cast<uint32_t>(m.usize) : static_cast<uint32_t>(m.data.size());
    // Each central header records where its local header starts.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    Le(&out, 0x04034B50, 4);
    Le(&out, 20, 2);
    Le(&out, m.flags, 2);
    Le(&out, m.method, 2);
    Le(&out, 0x6000, 2);
    Le(&out, 0x5A21, 2);
    Le(&out, crc, 4);
    Le(&out, static_cast<uint32_t>(packed.size()), 4);
    Le(&out, usize, 4);
    Le(&out, static_cast<uint32_t>(m.name.size()), 2);
    Le(&out, 0, 2);
    out += m.name + packed;
    Le(&central, 0x02014B50, 4);
    Le(&central, 0x0314, 2);  // made by UNIX, 2.0
    Le(&central, 20, 2);
    Le(&central, m.flags, 2);
    Le(&central, m.method, 2);
    Le(&central, 0x6000, 2);
    Le(&central, 0x5A21, 2);
    Le(&central, crc, 4);
    Le(&central, static_cast<uint32_t>(packed.size()), 4);
    Le(&central, usize, 4);
    Le(&central, static_cast<uint32_t>(m.name.size()), 2);
    Le(&central, 0, 2);
    Le(&central, 0, 2);
    Le(&central, 0, 2);
    Le(&central, 0, 2);
    Le(&central, 0, 4);
    Le(&central, offset, 4);
    central += m.name;
  }
  const uint32_t cd_offset = static_cast<uint32_t>(out.size());
  out += central;
  Le(&out, 0x06054B50, 4);
  // Both disk numbers zero, then entries on this disk and in total, directory size and offset, and
  // comment length.
  Le(&out, 0, 4);
  Le(&out, static_cast<uint32_t>(members.size()), 2);
  Le(&out, static_cast<uint32_t>(members.size()), 2);
  Le(&out, static_cast<uint32_t>(central.size()), 4);
  Le(&out, cd_offset, 4);
  Le(&out, static_cast<uint32_t>(comment.size()), 2);
  return out + comment;
}

// A 512-byte header: name in bytes 0 to 99 (cut to 100), size text at 124, an mtime text at 136;
// the checksum field stays zero.
std::string TarHeader(const std::string& name, const std::string& size_field) {
  std::string h(512, '\0');
  h.replace(0, std::min<size_t>(name.size(), 100), name.substr(0, 100));
  h.replace(124, size_field.size(), size_field);
  h.replace(136, 11, "14000000000");
  return h;
}

std::string TarMember(const std::string& name, const std::string& data) {
  char size[12];
  // Size as 11 octal digits plus NUL, filling the 12-byte field.
  std::snprintf(size, sizeof(size), "%011o", static_cast<unsigned>(data.size()));
  std::string t = TarHeader(name, size) + data;
  // Pads to whole 512-byte blocks; a 5-byte member takes 1024 bytes.
  t.resize((t.size() + 511) / 512 * 512, '\0');
  return t;
}

struct Seen {
  std::string name, data, report;
};

class ReadersTest : public ::testing::Test {
 protected:
  // The handover callback checks that the announced size equals the bytes given, then records
  // name, data and report path.
  ReadersTest()
      : archive_(ArchiveEnvironment{&fa_, &sink_, [this](const Bytes& d, int32_t n, const std::string& name,
                                                         const std::string& report) {
          EXPECT_EQ(static_cast<size_t>(n), d.size());
          seen_.push_back({name, std::string(d.begin(), d.end()), report});
        }}) {}

  // Opens the file and unpacks every member, one at a time, as the archive scan does.
  int16_t ScanAll(const std::string& path, const std::string& bytes) {
    fs_.PutFile(path, bytes);
    int16_t r = archive_.Get_Contents(path);
    // The path every handover in this scan reports, checked through Seen::report.
    archive_.state().report_path = path;
    // Flags are 1-based with slot 0 unused, so the array has FileCount() + 1 slots; the loop stops
    // at the first result other than kArchiveOk, and never runs when listing fails.
    for (int32_t i = 1; i <= archive_.FileCount() && r == kArchiveOk; ++i) {
      std::vector<bool> flags(archive_.FileCount() + 1, false);
      flags[i] = true;
      r = archive_.UnPack(flags, "");
    }
    return r;
  }

  // archive_ is declared last so it is built after fa_, sink_ and seen_, which its environment
  // points to.
  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  RecordingSink sink_;
  std::vector<Seen> seen_;
  Cls_GetFileType archive_;
};

// "docs/" is listed but not handed over, so three members arrive; queries take 1-based indexes and
// give empty, zero or false for 0, -1 and one past the count.
TEST_F(ReadersTest, ZipMembersAndQueries) {
  std::string zip = MakeZip({{"a.txt", "hello hello hello", 8}, {"docs/", ""}, {"empty.bin", ""},
                             {"b.dat", std::string(3000, 'x'), 0}});
  EXPECT_EQ(ScanAll("C:\\t.zip", zip), kArchiveOk);
  EXPECT_EQ(archive_.ArchiveKind(), kArchiveZip);
  ASSERT_EQ(archive_.FileCount(), 4);
  ASSERT_EQ(seen_.size(), 3u);  // the folder entry is not unpacked
  EXPECT_EQ(seen_[0].name, "a.txt");
  EXPECT_EQ(seen_[0].data, "hello hello hello");
  EXPECT_EQ(seen_[0].report, "C:\\t.zip");
  EXPECT_EQ(seen_[1].name, "empty.bin");
  EXPECT_EQ(seen_[1].data, "");
  EXPECT_EQ(seen_[2].data.size(), 3000u);
  EXPECT_TRUE(sink_.texts.empty());
  EXPECT_EQ(archive_.Method(1), "Deflated");
  EXPECT_EQ(archive_.Method(4), "No Compression");
  EXPECT_TRUE(archive_.IsDir(2));
  EXPECT_FALSE(archive_.IsDir(3));
  EXPECT_EQ(archive_.CRC32(1), Crc("hello hello hello"));
  EXPECT_EQ(archive_.UnCompressed_Size(4), 3000);
  // Version made by 0x0314: high byte 3 is UNIX, low byte 20 reads "2.0"; version needed 20 has
  // high byte 0, MS-DOS.
  EXPECT_EQ(archive_.SystemMadeBy(1), "UNIX");
  EXPECT_EQ(archive_.VersionMadeBy(1), "2.0");
  EXPECT_EQ(archive_.SystemNeeded(1), "MS-DOS and OS/2 (FAT / VFAT / FAT32 file systems)");
  EXPECT_EQ(archive_.FileDateTime(1).ToText(), "2025-01-01 12:00:00");
  for (int32_t bad : {0, 5, -1}) {
    EXPECT_EQ(archive_.FileName(bad), "");
    EXPECT_EQ(archive_.CRC32(bad), 0u);
    EXPECT_FALSE(archive_.IsDir(bad));
  }
}

// A one-byte comment moves the end record off the last 22 bytes, so members are found by walking
// local headers; the listing must match the same archive with no comment.
TEST_F(ReadersTest, ZipWithACommentIsReadByWalkingTheLocalHeaders) {
  std::vector<ZipMember> members = {{"one.txt", "first member", 8}, {"two.txt", "second", 0}};
  fs_.PutFile("C:\\plain.zip", MakeZip(members));
  ASSERT_EQ(archive_.Get_Contents("C:\\plain.zip"), kArchiveOk);
  std::vector<std::string> plain;
  for (int i = 1; i <= archive_.FileCount(); ++i) plain.push_back(archive_.FileName(i) + archive_.Method(i));
  EXPECT_EQ(ScanAll("C:\\c.zip", MakeZip(members, "x")), kArchiveOk);
  std::vector<std::string> walked;
  for (int i = 1; i <= archive_.FileCount(); ++i) walked.push_back(archive_.FileName(i) + archive_.Method(i));
  EXPECT_EQ(plain, walked);
  EXPECT_EQ(archive_.CommentsPack(), "x");
  EXPECT_EQ(seen_.size(), 2u);
  EXPECT_TRUE(sink_.texts.empty());
}

TEST_F(ReadersTest, ZipWalkReportsUnknownHeaders) {
  // A member whose local header claims 0 bytes (as with a data descriptor): the walk meets
  // its data and reports every 4 bytes that are no signature.
  std::string zip = MakeZip({{"a", "12345678", 0}}, "c");
  // Bytes 18 to 21 of the first local header are its compressed size; the central directory keeps
  // the true size, so the member still unpacks.
  zip.replace(18, 4, std::string(4, '\0'));
  EXPECT_EQ(ScanAll("C:\\d.zip", zip), kArchiveOk);
  // The 8 data bytes read as two words that are no signature, one message each, before the central
  // header ends the walk.
  EXPECT_EQ(sink_.texts, (std::vector<std::string>{"Unknown header", "Unknown header"}));
}

TEST_F(ReadersTest, ZipMembersPassedOverAndDamaged) {
  // BZip2 (12) and Imploded (6) are listed by name but not unpacked. The encrypted stored member
  // has a wrong CRC and the last member a recorded size of 7 for 3 bytes; both are still handed
  // over and give the two messages checked below.
  std::string zip = MakeZip({{"bz.bin", "data", 12},
                             {"imp.bin", "data", 6},
                             {"enc.bin", "secret", 0, 1, 0x1234},
                             {"badsize.bin", "abc", 0, 0, -1, 7}});
  EXPECT_EQ(ScanAll("C:\\m.zip", zip), kArchiveOk);
  EXPECT_EQ(archive_.Method(1), "BZip2");
  EXPECT_EQ(archive_.Method(2), "Imploded");
  EXPECT_TRUE(archive_.Encrypted(3));
  ASSERT_EQ(seen_.size(), 2u);  // methods 12 and 6 are not handed over
  EXPECT_EQ(seen_[0].data, "secret");
  EXPECT_EQ(sink_.texts, (std::vector<std::string>{"CRC calculation failed", "Error in decompressed size"}));

  seen_.clear();
  sink_.texts.clear();
  // An empty member with recorded CRC 0x55 reports "CRC error" and is still handed over.
  EXPECT_EQ(ScanAll("C:\\e.zip", MakeZip({{"e", "", 0, 0, 0x55}})), kArchiveOk);
  EXPECT_EQ(sink_.texts, std::vector<std::string>{"CRC error"});
  ASSERT_EQ(seen_.size(), 1u);
}

TEST_F(ReadersTest, ZipFailuresEndTheOperation) {
  std::string zip = MakeZip({{"a.txt", "hello", 8}, {"b.txt", "world", 8}});
  // 21 bytes are fewer than an end record.
  EXPECT_EQ(ScanAll("C:\\short.zip", zip.substr(0, 21)), kArchiveFailed);
  std::string cut_directory = zip;
  // With no comment the directory offset lies 6 bytes before the end; 0xFFFF points past the file,
  // so reading the central headers fails.
  cut_directory.replace(cut_directory.size() - 6, 4, "\xFF\xFF\x00\x00", 4);  // directory offset past the end
  EXPECT_EQ(ScanAll("C:\\cd.zip", cut_directory), kArchiveFailed);
  // A member announcing more than the limit is passed over, not allocated.
  seen_.clear();
  archive_.environment().max_member_bytes = 1000;
  // "big" compresses small but announces 2000 bytes, over the limit of 1000, so only "ok" is
  // handed over and the scan succeeds.
  EXPECT_EQ(ScanAll("C:\\big.zip", MakeZip({{"big", std::string(2000, 'a'), 8}, {"ok", "fine", 8}})), kArchiveOk);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].name, "ok");
}

// With two members the flag array must have exactly 3 slots; 2 or 4 are rejected before anything
// is unpacked.
TEST_F(ReadersTest, UnPackChecksTheFlagArray) {
  fs_.PutFile("C:\\t.zip", MakeZip({{"a", "1"}, {"b", "2"}}));
  ASSERT_EQ(archive_.Get_Contents("C:\\t.zip"), kArchiveOk);
  EXPECT_EQ(archive_.UnPack(std::vector<bool>(2, true), ""), kArchiveBadSelection);
  EXPECT_EQ(archive_.UnPack(std::vector<bool>(4, true), ""), kArchiveBadSelection);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(archive_.UnPack(std::vector<bool>(3, true), ""), kArchiveOk);
  EXPECT_EQ(seen_.size(), 2u);
}

TEST_F(ReadersTest, TypeDetection) {
  // One byte is too short for any type; an empty name and an absent file have their own results,
  // and plain text named .zip is an unknown type with no message.
  fs_.PutFile("C:\\one", "P");
  EXPECT_EQ(archive_.Get_Contents("C:\\one"), kArchiveUnknownType);
  EXPECT_EQ(archive_.FileCount(), 0);
  EXPECT_EQ(archive_.FileName(1), "");
  EXPECT_EQ(archive_.Get_Contents(""), kArchiveNoName);
  EXPECT_EQ(archive_.Get_Contents("C:\\missing.zip"), kArchiveFailed);
  fs_.PutFile("C:\\text.zip", "just some text");
  EXPECT_EQ(archive_.Get_Contents("C:\\text.zip"), kArchiveUnknownType);
  EXPECT_TRUE(sink_.texts.empty());
  // The name decides TAR first: a ZIP named .tar has a "name" in its first 100 bytes.
  fs_.PutFile("C:\\zip.TAR", MakeZip({{"z", "zip member"}}));
  ASSERT_EQ(archive_.Get_Contents("C:\\zip.TAR"), kArchiveOk);
  EXPECT_EQ(archive_.ArchiveKind(), kArchiveTar);
  // A .tar whose first header holds no name is tried by its first bytes.
  fs_.PutFile("C:\\zeros.tar", std::string(1024, '\0'));
  EXPECT_EQ(archive_.Get_Contents("C:\\zeros.tar"), kArchiveUnknownType);
  EXPECT_EQ(archive_.FileCount(), 0);
}

// Magic 1f 8b, method byte, flags, mtime 1700000000, XFL 0 and OS 3 (UNIX), then the optional
// fields, raw Deflate data, and the data's CRC and size as trailer.
std::string Gzip(const std::string& data, uint8_t flags, const std::string& fields, uint8_t cm = 8) {
  std::string g = {'\x1f', '\x8b', static_cast<char>(cm), static_cast<char>(flags)};
  Le(&g, 1700000000, 4);
  g += '\0';
  g += '\3';
  g += fields + RawDeflate(data);
  Le(&g, Crc(data), 4);
  Le(&g, static_cast<uint32_t>(data.size()), 4);
  return g;
}

TEST_F(ReadersTest, GzipHeadersAndNames) {
  const std::string data = "gzip member data, gzip member data";
  struct Case {
    const char* path;
    uint8_t flags;
    std::string fields;
    const char* name;
    const char* comment;
  } cases[] = {
      {"C:\\report.txt.gz", 0, "", "report.txt", ""},
      {"C:\\backup.tgz", 0, "", "backup.tar", ""},
      {"C:\\data.bin", 0, "", "", ""},
      {"C:\\x\\Named.gz", 0x08, std::string("inner.exe\0", 10), "inner.exe", ""},
      {"C:\\all.gz", 0x1E, std::string("\x03\x00xyzname\0note\0\xAA\xBB", 17), "name", "note"},
      {"C:\\crypt.gz", 0x20, std::string(12, '\x5A'), "crypt", ""},
  };
  for (const Case& c : cases) {
    seen_.clear();
    EXPECT_EQ(ScanAll(c.path, Gzip(data, c.flags, c.fields)), kArchiveOk) << c.path;
    EXPECT_EQ(archive_.ArchiveKind(), kArchiveGZip);
    EXPECT_EQ(archive_.FileName(1), c.name) << c.path;
    EXPECT_EQ(archive_.CommentsPack(), c.comment) << c.path;
    ASSERT_EQ(seen_.size(), 1u) << c.path;
    EXPECT_EQ(seen_[0].data, data) << c.path;
    EXPECT_EQ(archive_.Method(1), "Deflate");
    EXPECT_EQ(archive_.SystemMadeBy(1), "UNIX");
    EXPECT_EQ(archive_.FileDateTime(1).ToText(), "2023-11-14 22:13:20");
  }
  EXPECT_TRUE(sink_.texts.empty());
  EXPECT_EQ(ScanAll("C:\\odd.gz", Gzip(data, 0, "", 7)), kArchiveOk);
  EXPECT_EQ(archive_.Method(1), "Unknown");
  EXPECT_EQ(seen_.back().data, data);  // inflated whatever the method byte says
  std::string bad_trailer = Gzip(data, 0, "");
  // Flips one bit in the first CRC byte of the trailer, 8 bytes from the end.
  bad_trailer[bad_trailer.size() - 8] ^= 1;
  EXPECT_EQ(ScanAll("C:\\crc.gz", bad_trailer), kArchiveOk);
  EXPECT_EQ(sink_.texts, std::vector<std::string>{"CRC calculation failed"});
  std::string noise;
  uint32_t x = 1;
  // A text of pseudo-random numbers compresses, so cutting it at 1000 bytes breaks a compressed
  // block and decoding fails.
  for (int i = 0; i < 3000; ++i) noise += std::to_string((x = x * 1103515245 + 12345) >> 20) + " ";
  std::string full = Gzip(noise, 0, "");
  std::string truncated = full.substr(0, 1000) + full.substr(full.size() - 8);  // data cut, trailer kept
  EXPECT_EQ(ScanAll("C:\\cut.gz", truncated), kArchiveFailed);
  // Incompressible data is stored: a cut stored block ends decoding with -1, not a failure,
  // and the hand-over reports what came out.
  std::string random;
  for (int i = 0; i < 5000; ++i) random += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  std::string stored = Gzip(random, 0, "");
  sink_.texts.clear();
  // The cut stored data gives fewer bytes than the trailer states, so both a CRC and a size
  // message.
  EXPECT_EQ(ScanAll("C:\\cutstored.gz", stored.substr(0, 1000) + stored.substr(stored.size() - 8)), kArchiveOk);
  EXPECT_EQ(sink_.texts, (std::vector<std::string>{"CRC error", "Error in decompressed size"}));
}

// "dir/" of size 0 is a folder and is not handed over; two zero blocks end the archive.
TEST_F(ReadersTest, TarMembersFoldersAndGrowth) {
  std::string tar = TarMember("dir/", "") + TarMember("dir/a.txt", "alpha") + TarMember("empty", "") +
                    TarMember("b.bin", std::string(1000, 'b'));
  tar += std::string(1024, '\0');
  EXPECT_EQ(ScanAll("C:\\t.tar", tar), kArchiveOk);
  EXPECT_EQ(archive_.ArchiveKind(), kArchiveTar);
  ASSERT_EQ(archive_.FileCount(), 4);
  EXPECT_TRUE(archive_.IsDir(1));
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].data, "alpha");
  EXPECT_EQ(seen_[1].data, "");
  EXPECT_EQ(seen_[2].data.size(), 1000u);
  EXPECT_EQ(archive_.Method(2), "Stored");
  EXPECT_EQ(archive_.CommentsFile(2), "Not Supported");
  // TAR holds no CRC, so each index reads 0.
  EXPECT_EQ(archive_.CRC32(2), 0u);
  EXPECT_TRUE(sink_.texts.empty());

  std::string many;
  // 120 one-block members outgrow the 100 entries reserved at first.
  for (int i = 0; i < 120; ++i) many += TarMember("f" + std::to_string(i), "x");
  EXPECT_EQ(ScanAll("C:\\many.TAR", many), kArchiveOk);
  EXPECT_EQ(archive_.FileCount(), 120);
  EXPECT_EQ(archive_.FileName(120), "f119");
}

TEST_F(ReadersTest, TarNamesOctalAndShortFiles) {
  // The NUL inside the name is dropped; octal 1750 is 1000 bytes, rounding up to two data blocks,
  // so "next" starts at 512 + 1024 = 1536.
  std::string h = TarHeader(std::string("a\0b", 3) + ".txt", std::string("00000001750\0", 12));
  std::string tar = h + std::string(1024, 'd') + TarMember("next", "n");
  EXPECT_EQ(ScanAll("C:\\o.tar", tar), kArchiveOk);
  ASSERT_EQ(archive_.FileCount(), 2);
  EXPECT_EQ(archive_.FileName(1), "ab.txt");  // every NUL removed
  EXPECT_EQ(archive_.UnCompressed_Size(1), 1000);
  EXPECT_EQ(archive_.FileName(2), "next");    // 1000 bytes skip two blocks
  // A size past the end of the file: the missing bytes are zeros.
  seen_.clear();
  // Octal 100 is 64 bytes but only "abc" follows; the next header would start at 1024, past the
  // file, reads as zeros and ends the listing.
  EXPECT_EQ(ScanAll("C:\\short.tar", TarHeader("s", "00000000100 ") + "abc"), kArchiveOk);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].data, std::string("abc") + std::string(61, '\0'));

  const uint8_t blanks[] = " 0017 \0";
  // " 0017 " trims to "17": 1 × 8 + 7 = 15.
  EXPECT_EQ(TarOctal(blanks, 7), 15);
  const uint8_t odd[] = "19x";
  // 9 counts as nine and 'x' as zero, each keeping its place: 1 × 64 + 9 × 8 + 0 = 136.
  EXPECT_EQ(TarOctal(odd, 3), 1 * 64 + 9 * 8 + 0);
  EXPECT_EQ(TarOctal(reinterpret_cast<const uint8_t*>("\0\0"), 2), 0);

  // A GZIP file named .tar is read as TAR when its first 100 bytes hold anything.
  EXPECT_EQ(ScanAll("C:\\g.tar", Gzip("data", 0, "")), kArchiveOk);
  EXPECT_EQ(archive_.ArchiveKind(), kArchiveTar);
}

}  // namespace
}  // namespace zefo
