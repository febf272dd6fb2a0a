/*
 * Tests the compiled table: a compile-and-read round trip, refusal of cut, flipped and padded
 * copies, refusal of copies whose rebuilt sections break bounds, and when the cached load uses the
 * copy or the database.
 */
#include "signatures/compiled_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/file_helpers.h"
#include "core/sip_hash.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

// The text repeats a fingerprint, has a name with a colon, a line without one and an empty name,
// which the round trip must all keep.
constexpr char kText[] = "ZEFO-DB 2026-12-17X\r\nA1B2:Worm.One\r\nFF:Trojan:extra\r\nA1B2:Second\r\nnocolon\r\n7E:";

void ExpectSameTable(const SignatureTable& a, const SignatureTable& b) {
  EXPECT_EQ(a.definition_date(), b.definition_date());
  EXPECT_EQ(a.identity(), b.identity());
  EXPECT_EQ(a.fingerprints(), b.fingerprints());
  EXPECT_EQ(a.names(), b.names());
  // Each fingerprint must give the same name in both tables, not just equal lists.
  for (const std::string& fp : a.fingerprints()) {
    ASSERT_NE(b.Lookup(fp), nullptr) << fp;
    EXPECT_EQ(*a.Lookup(fp), *b.Lookup(fp)) << fp;
  }
}

TEST(CompiledTableTest, ReadsBackWhatWasCompiled) {
  const SignatureTable table = SignatureTable::FromText(kText);
  const std::string bytes = CompileSignatureTable(table, 77);
  SignatureTable back;
  ASSERT_TRUE(ReadCompiledSignatureTable(bytes, 77, &back));
  ExpectSameTable(table, back);
  EXPECT_EQ(*back.Lookup("A1B2"), "Worm.One");  // the first record still wins
  EXPECT_EQ(*back.Lookup("7E"), "");
  // The header records source identity 77, so asking for 78 is refused.
  EXPECT_FALSE(ReadCompiledSignatureTable(bytes, 78, &back));  // made for another database
}

TEST(CompiledTableTest, RefusesCutDamagedAndLyingCopies) {
  const std::string bytes = CompileSignatureTable(SignatureTable::FromText(kText), 5);
  SignatureTable t;
  // Every strict prefix, down to zero bytes, must be refused.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(ReadCompiledSignatureTable(bytes.substr(0, n), 5, &t)) << n;
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    // Flipping bit 5 of each byte in turn, header or body, must trip the magic, version, identity,
    // length or checksum check.
    damaged[at] ^= 0x20;
    EXPECT_FALSE(ReadCompiledSignatureTable(damaged, 5, &t)) << at;
  }
  // One extra byte breaks the recorded length.
  EXPECT_FALSE(ReadCompiledSignatureTable(bytes + "x", 5, &t));
}

// The sections of a compiled copy, changed by a case, written back with a right checksum.
uint64_t Le64(const std::string& s, size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}
void PutLe64(std::string* s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
// Writes a 32-bit word in host byte order at a byte offset, to corrupt a section.
void PutWord(std::string* s, size_t at, uint32_t v) { std::memcpy(&(*s)[at], &v, 4); }

// Rebuilds a copy from its seven sections after change: a new directory, count in the record
// field, the new length, and a checksum made as Checksum does, from the first 40 header bytes and
// the body's hash.
std::string Reforged(const std::string& image, uint32_t count, const std::function<void(std::vector<std::string>*)>& change) {
  constexpr int kSections = 7;
  std::vector<std::string> sections;
  for (int i = 0; i < kSections; ++i) sections.push_back(image.substr(Le64(image, 48 + 16 * i), Le64(image, 56 + 16 * i)));
  change(&sections);
  std::string rest;
  uint64_t at = 48 + 16 * kSections;
  for (const std::string& section : sections) PutLe64(&rest, at), PutLe64(&rest, section.size()), at += section.size();
  for (const std::string& section : sections) rest += section;
  // The first 32 bytes keep the magic, version and both identities; bytes 12 to 15 are then
  // overwritten with count.
  std::string out = image.substr(0, 32);
  for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<char>(count >> (8 * i));
  PutLe64(&out, 48 + rest.size());
  std::string summed = out;
  PutLe64(&summed, SipHash64(SipKey{}, rest));
  PutLe64(&out, SipHash64(SipKey{}, summed));
  return out + rest;
}

TEST(CompiledTableTest, RefusesPartsThatPointOutsideTheirBytes) {
  const std::string bytes = CompileSignatureTable(SignatureTable::FromText(kText), 5);
  enum { kDate, kArena, kSlots, kKeyOffsets, kRecordKeys, kNameStarts, kNameBytes };
  SignatureTable t;
  // An unchanged rebuild with the true count of 4 passes, so each refusal below comes from its
  // change alone.
  ASSERT_TRUE(ReadCompiledSignatureTable(Reforged(bytes, 4, [](auto*) {}), 5, &t));  // the forger is right
  struct Case {
    const char* what;
    uint32_t count;
    std::function<void(std::vector<std::string>*)> change;
  };
  // Every case carries a right checksum, so only the table's bounds checks in FromParts can refuse
  // it.
  const Case cases[] = {
      {"more records than lists", 5, [](auto*) {}},
      {"a count past the limit", 40000, [](auto*) {}},
      {"a record's key past the arena", 4, [](auto* s) { PutWord(&(*s)[kRecordKeys], 4, 1u << 30); }},
      {"a key offset past the arena", 4, [](auto* s) { PutWord(&(*s)[kKeyOffsets], 0, (*s)[kArena].size() - 4); }},
      {"a key longer than the arena", 4, [](auto* s) { PutWord(&(*s)[kArena], 4, 1u << 20); }},
      {"a slot naming no key", 4, [](auto* s) { for (size_t i = 0; i < (*s)[kSlots].size(); i += 4) PutWord(&(*s)[kSlots], i, 0x1234FFFF); }},
      {"no free slot", 4, [](auto* s) { for (size_t i = 0; i < (*s)[kSlots].size(); i += 4) PutWord(&(*s)[kSlots], i, 0x12340001); }},
      {"slots not a power of two", 4, [](auto* s) { (*s)[kSlots].resize(12 * 4); }},
      {"names starting past their bytes", 4, [](auto* s) { PutWord(&(*s)[kNameStarts], 8, 1000); }},
      {"names falling back", 4, [](auto* s) { PutWord(&(*s)[kNameStarts], 8, 1); }},
      {"a key's position past the records", 4, [](auto* s) { PutWord(&(*s)[kArena], 0, 4); }},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReadCompiledSignatureTable(Reforged(bytes, c.count, c.change), 5, &t)) << c.what;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CompiledTableTest, LoadsThroughTheCopyAndMakesItAgainWhenNeeded) {
  TempMachine m;
  FileAccess fa(&m.fs());
  Bytes packed = ToBytes(kText);
  EncodeByte(packed, packed.size());
  const std::string db = m.Put("VirDb/db1.dbC", ToText(packed));
  // The cache folder does not exist yet; the load must make it before writing the copy.
  const std::string copy = m.prefix() + "/cache/zefo/" + "db1.table";
  SignatureTable plain;
  ASSERT_TRUE(LoadSignatureDatabase(fa, db, &plain));

  // A database changed within the clock's step is loaded, and not copied yet.
  SignatureTable t;
  // The database was just written, so Settled fails within its two seconds and no copy is written.
  ASSERT_TRUE(LoadSignatureDatabaseCached(fa, db, copy, &t));
  ExpectSameTable(plain, t);
  EXPECT_NE(access(copy.c_str(), F_OK), 0);

  // Past the two-second window, this load writes the copy.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  ASSERT_TRUE(LoadSignatureDatabaseCached(fa, db, copy, &t));
  ExpectSameTable(plain, t);
  const std::string made = ReadAll(copy);
  ASSERT_FALSE(made.empty());
  struct stat first, again;
  ASSERT_EQ(stat(copy.c_str(), &first), 0);
  // The test takes an unchanged inode as the sign the copy was only read.
  ASSERT_TRUE(LoadSignatureDatabaseCached(fa, db, copy, &t));  // read from the copy, not written again
  ExpectSameTable(plain, t);
  ASSERT_EQ(stat(copy.c_str(), &again), 0);
  EXPECT_EQ(first.st_ino, again.st_ino);

  // A damaged copy: the database is loaded and the copy made again.
  { std::ofstream(copy, std::ios::binary | std::ios::trunc) << made.substr(0, made.size() / 2); }
  ASSERT_TRUE(LoadSignatureDatabaseCached(fa, db, copy, &t));
  ExpectSameTable(plain, t);
  EXPECT_EQ(ReadAll(copy), made);

  // A changed database is loaded as it is now, never from the copy of its old state.
  Bytes other = ToBytes("ZEFO-DB 2027-01-01X\r\nA1B2:Worm.Two");
  EncodeByte(other, other.size());
  // Rewriting the database changes its identity, so the old copy's source key no longer matches.
  m.Put("VirDb/db1.dbC", ToText(other));
  ASSERT_TRUE(LoadSignatureDatabaseCached(fa, db, copy, &t));
  EXPECT_EQ(t.definition_date(), "2027-01-01");
  ASSERT_NE(t.Lookup("A1B2"), nullptr);
  EXPECT_EQ(*t.Lookup("A1B2"), "Worm.Two");

  // A database that is not there: as without the copy.
  EXPECT_FALSE(LoadSignatureDatabaseCached(fa, "C:\\VirDb\\none.dbC", copy, &t));
  EXPECT_EQ(t.count(), 0);
}

}  // namespace
}  // namespace zefo
