/*
 * Runs UnpackStage inside a full VerdictPipeline over a fake file system and checks the detection
 * rows for nested archives. Helpers build inputs by hand: ustar members and end blocks, gzip
 * streams, and a one-file 7z archive with its CRCs filled in. WordStage names anything starting
 * with "BAD", so a member's row shows the unpacker reached it. Each Scan call writes one file and
 * checks it through the checks, words and unpack stages, adding rows to the same sink across
 * calls.
 */
#include "unpack/unpack_stage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <mutex>

#include "detection/pipeline.h"
#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

struct Rows : ResultSink {
  void AddDetectionRow(const DetectionRecord& row, int) override {
    // Rows may arrive from more than one thread, so each push is serialised.
    std::lock_guard lock(mu);
    rows.push_back(row.path + " = " + row.name + (row.status == kStatusSkipped ? " SKIPPED" : ""));
  }
  std::mutex mu;
  std::vector<std::string> rows;
};

// Names every object whose bytes begin with "BAD", as a signature stage would.
class WordStage : public Stage {
 public:
  void Examine(const ScanObject& object, StageContext& context) const override {
    std::string_view all;
    if (object.bytes->All(&all) && all.substr(0, 3) == "BAD") context.Found(object, "Word.Bad");
  }
};

std::string Octal(uint64_t v, size_t width) {
  // Writes width − 1 octal digits, zero-padded, from the right, and leaves the field's last byte
  // to the caller. Octal(5, 12) is "00000000005".
  std::string s(width - 1, '0');
  // Stops when the digits run out or the value reaches zero; high digits of a value too wide are
  // lost.
  for (size_t i = width - 1; i-- > 0 && v;) s[i] = static_cast<char>('0' + (v & 7)), v >>= 3;
  return s;
}

// One ustar member: its header, then its bytes padded to the block; `announced` is the size
// the header says.
std::string TarMember(const std::string& name, const std::string& bytes, uint64_t announced) {
  std::string h(512, '\0');
  h.replace(0, name.size(), name);
  // ustar fields sit at fixed offsets: mode at 100, size at 124, mtime at 136, type '0' (a regular
  // file) at 156, magic at 257 and version at 263.
  h.replace(100, 7, "0000644");
  h.replace(124, 11, Octal(announced, 12));
  h.replace(136, 11, Octal(0, 12));
  h[156] = '0';
  h.replace(257, 6, std::string("ustar\0", 6));
  h.replace(263, 2, "00");
  // The checksum is summed with its own field as eight spaces, then written as six octal digits
  // and a NUL.
  h.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  h.replace(148, 7, Octal(sum, 7) + '\0');
  std::string padded = bytes;
  // Pads the data up to whole 512-byte blocks, so 9 bytes become 512; announced may differ from
  // the bytes actually there.
  padded.resize((bytes.size() + 511) / 512 * 512, '\0');
  return h + padded;
}

// Two zero blocks end a tar archive.
std::string TarEnd() { return std::string(1024, '\0'); }

std::string Gzip(const std::string& bytes) {
  z_stream z{};
  // Window bits 31 (15 + 16) make zlib write a gzip wrapper rather than a zlib one.
  deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // The 64 spare bytes leave room for the gzip header and trailer.
  std::string out(compressBound(bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void PutLe(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A 7z archive of one stored file "a.txt": the signature header, the bytes, and a plain next
// header (one pack stream, one folder with the Copy coder, its one stream, one file name), CRCs filled in.
std::string SevenZip(const std::string& bytes) {
  const char n = static_cast<char>(bytes.size());  // one-byte numbers: under 128 bytes
  std::string header = std::string("\x01\x04\x06\x00\x01\x09", 6) + n + std::string("\x00\x07\x0b\x01\x00\x01\x01\x00\x0c", 9) + n +
                       std::string("\x00\x08\x00\x00\x05\x01\x11\x0d\x00", 9) + std::string("a\0.\0t\0x\0t\0\0\0", 12) +
                       std::string("\x00\x00", 2);
  // The 32-byte start header holds the signature and version, the start CRC at 8, the next
  // header's offset at 12 (counted from the end of this header), its size at 20 and its CRC at 28.
  std::string start(32, '\0');
  start.replace(0, 8, std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8));
  PutLe(start, 12, bytes.size(), 8);
  PutLe(start, 20, header.size(), 8);
  PutLe(start, 28, crc32(0, reinterpret_cast<const Bytef*>(header.data()), header.size()), 4);
  // Filled last, since it covers bytes 12 to 31 written just above.
  PutLe(start, 8, crc32(0, reinterpret_cast<const Bytef*>(start.data() + 12), 20), 4);
  return start + bytes + header;
}

class UnpackStageTest : public ::testing::Test {
 protected:
  UnpackStageTest() { fs_.PutFolder("C:\\app"); }
  void Scan(const std::string& name, const std::string& bytes, bool archives = true, StageOptions options = {}) {
    fs_.PutFile("C:\\t\\" + name, bytes);
    PipelineEnvironment env;
    env.files = &fa_;
    env.signatures = &table_;
    env.main_list = &rows_;
    env.app_folder = "C:\\app";
    env.report_skips = true;
    env.stage_options = options;
    Settings settings;
    settings.Store(static_cast<int>(Option::kScanArchives), archives ? 1 : 0);
    // settings is captured by value, so each call returns the same settings.
    env.options = [settings] { return settings; };
    env.stages = {{"checks", nullptr, true, false},
                  {"words", std::make_shared<WordStage>(), false, true},
                  {"unpack", std::make_shared<UnpackStage>(), true, true}};
    VerdictPipeline(env).CheckFile("C:\\t\\" + name);
  }
  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  SignatureTable table_ = SignatureTable::FromText("12345678DATE.");
  Rows rows_;
};

TEST_F(UnpackStageTest, ACompressedTarHandsOutItsTarWhichHandsOutItsMembers) {
  Scan("f.tgz", Gzip(TarMember("bin/ok", "clean", 5) + TarMember("bin/x", "BAD bytes", 9) + TarEnd()));
  // The row path shows both levels: the gzip hands out f.tar, whose member bin/x is named, and the
  // clean member gives no row.
  EXPECT_EQ(rows_.rows, std::vector<std::string>{"C:\\t\\f.tgz|> f.tar|> bin/x = Word.Bad"});
}

TEST_F(UnpackStageTest, ArchivesAreOpenedOnlyWhileArchivesAreScanned) {
  // With archives off, nothing is opened, so the BAD member is never seen.
  Scan("f.tgz", Gzip(TarMember("x", "BAD", 3) + TarEnd()), false);
  EXPECT_TRUE(rows_.rows.empty());
}

TEST_F(UnpackStageTest, AMemberAnnouncedOverTheLimitIsRefusedBeforeItIsRead) {
  // 4 GiB announced, a few bytes there: refused by its header, and the archive ends short.
  Scan("big.tar", TarMember("ok", "BAD", 3) + TarMember("huge", "zzzz", 4ULL << 30), true, [] {
    StageOptions all;
    all.all_match = true;
    return all;
  }());
  EXPECT_EQ(rows_.rows, (std::vector<std::string>{"C:\\t\\big.tar|> ok = Word.Bad",
                                                  "C:\\t\\big.tar|> huge = MaxFileSize SKIPPED",
                                                  "C:\\t\\big.tar = Damaged SKIPPED"}));
}

TEST_F(UnpackStageTest, ATruncatedStreamIsDamagedNotClean) {
  const std::string whole = Gzip(std::string("BAD") + std::string(200000, 'q'));
  // Half of the gzip stream, cut in the middle of its data.
  Scan("cut.gz", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(rows_.rows, std::vector<std::string>{"C:\\t\\cut.gz = Damaged SKIPPED"});
}

TEST_F(UnpackStageTest, A7zWhoseHeaderDoesNotMatchItsCrcIsDamagedBeforeItIsParsed) {
  const std::string whole = SevenZip("BAD bytes");
  Scan("a.7z", whole);
  std::string counts = whole;
  counts[32 + 9 + 22] = '\xE4';  // the file count, now millions, under the old CRC
  Scan("b.7z", counts);
  std::string start = whole;
  // Flipping the low bit of the next header's offset breaks the start header's CRC.
  start[12] ^= 1;
  Scan("c.7z", start);
  // One byte short, the next header runs past the end of the object.
  Scan("d.7z", whole.substr(0, whole.size() - 1));
  // Only the intact archive is opened; each of the other three fails a CRC or the bounds check
  // before parsing.
  EXPECT_EQ(rows_.rows, (std::vector<std::string>{"C:\\t\\a.7z|> a.txt = Word.Bad", "C:\\t\\b.7z = Damaged SKIPPED",
                                                  "C:\\t\\c.7z = Damaged SKIPPED", "C:\\t\\d.7z = Damaged SKIPPED"}));
}

}  // namespace
}  // namespace zefo
