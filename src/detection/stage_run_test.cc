/*
 * Tests the scan pipeline with two toy stages, so the expected rows show its behaviour without
 * archive or signature data. BoxStage splits a container into members and hands each one out as an
 * inner object, which the later stages see again. WordStage names any object starting with "BAD".
 * Rows turns each row the pipeline reports into one comparable string. Separate tests check the
 * order of the real stage table and that an inner object's fingerprint matches that of a file
 * holding the same bytes.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "core/file_helpers.h"
#include "detection/pipeline.h"
#include "platform/fake/fake_file_system.h"
#include "scan/stage_table.h"
#include "signatures/fingerprint.h"
#include "signatures/fingerprint_stage.h"

namespace zefo {
namespace {

// Each row becomes "path = name[ SKIPPED] size". Adding it under mu keeps pushes from different
// callers apart.
struct Rows : ResultSink {
  void AddDetectionRow(const DetectionRecord& row, int) override {
    std::lock_guard lock(mu);
    rows.push_back(row.path + " = " + row.name + (row.status == kStatusSkipped ? " SKIPPED" : "") + " " + row.size);
  }
  std::mutex mu;
  std::vector<std::string> rows;
};

// A container of its own kind: "BOX:" then members "name=bytes;" (a member may be a BOX again,
// written with brackets; "*N" unpacks to N bytes), for walking the table without an archive
// library.
class BoxStage : public Stage {
 public:
  // For example, "BOX:a=clean;b=[BOX:c=BAD]" yields members "a=clean" and "b=[BOX:c=BAD]". The
  // second is handed out as "BOX:c=BAD", so this stage runs again on it and hands out c.
  void Examine(const ScanObject& object, StageContext& context) const override {
    std::string_view all;
    if (!object.bytes->All(&all) || all.substr(0, 4) != "BOX:") return;
    std::string_view rest = all.substr(4);
    int n = 0;
    while (!rest.empty()) {
      // A member runs to the ';' at bracket depth 0.
      size_t end = 0;
      int level = 0;
      // Counting brackets keeps a ';' inside a nested "[BOX:...;...]" from splitting the outer
      // member.
      while (end < rest.size() && !(rest[end] == ';' && level == 0)) {
        level += rest[end] == '[' ? 1 : rest[end] == ']' ? -1 : 0;
        ++end;
      }
      std::string_view member = rest.substr(0, end);
      // A last member with no trailing ';' empties rest, which ends the loop.
      rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
      const size_t eq = member.find('=');
      // A member with no '=' is skipped and never handed out.
      if (eq == std::string_view::npos) continue;
      std::string_view bytes = member.substr(eq + 1);
      std::string inner(bytes);
      // Only one outer pair of brackets is removed, so deeper boxes keep theirs until their own
      // turn.
      if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') inner = inner.substr(1, inner.size() - 2);
      // "*25" becomes 25 'z' bytes. This lets a test exceed a size limit without writing out the
      // bytes.
      if (!inner.empty() && inner.front() == '*') inner = std::string(std::stoul(inner.substr(1)), 'z');  // packed
      ++n;
      // When HandOut answers false, the remaining members of this box are not walked.
      if (!context.HandOut(object, std::string(member.substr(0, eq)), inner)) return;
    }
  }
};

// Names every object whose bytes begin with "BAD", as a signature stage would.
class WordStage : public Stage {
 public:
  explicit WordStage(std::string name) : name_(std::move(name)) {}
  void Examine(const ScanObject& object, StageContext& context) const override {
    std::string_view all;
    if (object.bytes->All(&all) && all.substr(0, 3) == "BAD") context.Found(object, name_);
  }

 private:
  std::string name_;
};

class StageRunTest : public ::testing::Test {
 protected:
  StageRunTest() { fs_.PutFolder("C:\\app"); }
  // Each call writes the bytes over the same file and runs a fresh pipeline. rows_ keeps what
  // earlier calls reported, so tests clear it between scans.
  void Scan(const std::string& bytes, StageOptions options = {}) {
    fs_.PutFile("C:\\t\\f.box", bytes);
    PipelineEnvironment env;
    env.files = &fa_;
    env.signatures = &table_;
    env.main_list = &rows_;
    env.app_folder = "C:\\app";
    env.report_skips = true;
    env.stage_options = options;
    env.stages = {{"checks", nullptr, true, false},
                  {"words", std::make_shared<WordStage>("Word.Bad"), true, true},
                  {"boxes", std::make_shared<BoxStage>(), true, true}};
    VerdictPipeline(env).CheckFile("C:\\t\\f.box");
  }
  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  SignatureTable table_ = SignatureTable::FromText("12345678DATE.");
  Rows rows_;
};

TEST_F(StageRunTest, InnerObjectsAreNamedWithTheirChainedPath) {
  Scan("BOX:a=clean;b=[BOX:c=BAD]");
  // The clean member a gives no row. The inner c is named through both containers, and its size 3
  // is the length of "BAD".
  EXPECT_EQ(rows_.rows, std::vector<std::string>{"C:\\t\\f.box|> b|> c = Word.Bad 3"});
}

TEST_F(StageRunTest, FirstNameEndsTheFileUnlessEveryNameIsWanted) {
  // Without all_match, only a is reported even though b also starts with "BAD".
  Scan("BOX:a=BAD;b=BAD");
  EXPECT_EQ(rows_.rows, std::vector<std::string>{"C:\\t\\f.box|> a = Word.Bad 3"});
  rows_.rows.clear();
  StageOptions all;
  all.all_match = true;
  Scan("BOX:a=BAD;b=BAD", all);
  EXPECT_EQ(rows_.rows, (std::vector<std::string>{"C:\\t\\f.box|> a = Word.Bad 3", "C:\\t\\f.box|> b = Word.Bad 3"}));
}

TEST_F(StageRunTest, LimitsEndABranchOrTheFileWithTheirReason) {
  struct Case {
    const char* what;
    std::string bytes;
    ScanLimits limits;
    std::vector<std::string> rows;
  };
  ScanLimits depth;
  depth.max_recursion = 2;
  ScanLimits files;
  files.max_files = 2;  // the file and one object
  ScanLimits size;
  size.max_file_size = 20;
  ScanLimits total;
  total.max_scan_size = 50;
  // Sizes in bytes. The "file size" input is 26 > 20, so the whole file is skipped, while
  // "BOX:a=*25;d=BAD" is only 15, so only a (25) is skipped. "file over the scan size" is 70 > 50.
  // In "scan size" the file's 35 plus a's 10 is 45, and adding b's 10 makes 55 > 50. So b is
  // skipped and c is never named.
  const Case cases[] = {
      {"depth", "BOX:a=[BOX:b=[BOX:c=BAD]];d=BAD", depth,
       {"C:\\t\\f.box|> a = MaxRecursion SKIPPED 0", "C:\\t\\f.box|> d = Word.Bad 3"}},
      {"objects", "BOX:a=x;d=BAD", files, {"C:\\t\\f.box = MaxFiles SKIPPED 0"}},
      {"object size", "BOX:a=*25;d=BAD", size, {"C:\\t\\f.box|> a = MaxFileSize SKIPPED 0", "C:\\t\\f.box|> d = Word.Bad 3"}},
      {"file size", "BOX:a=x;d=BAD;e=0123456789", size, {"C:\\t\\f.box = MaxFileSize SKIPPED 0"}},
      {"file over the scan size", "BOX:d=BAD;" + std::string(60, 'x'), total, {"C:\\t\\f.box = MaxScanSize SKIPPED 0"}},
      {"scan size", "BOX:a=0123456789;b=0123456789;c=BAD", total, {"C:\\t\\f.box|> b = MaxScanSize SKIPPED 0"}},
  };
  for (const Case& c : cases) {
    rows_.rows.clear();
    StageOptions o;
    o.limits = c.limits;
    Scan(c.bytes, o);
    // what labels the failing case.
    EXPECT_EQ(rows_.rows, c.rows) << c.what;
  }
}

// Checks the first two rows of the table and its last one by name and flags.
TEST(StageTableTest, ChecksComeFirstAndTheDatabaseLooksIntoInnerObjects) {
  const SignatureTable table = SignatureTable::FromText("12345678DATE.");
  StageSources sources;
  sources.fingerprints = &table;
  const StageTable rows = MakeStageTable(sources);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_STREQ(rows[0].name, "checks");
  EXPECT_TRUE(rows[0].files && !rows[0].inner && !rows[0].stage);
  EXPECT_STREQ(rows[1].name, "fingerprints");
  EXPECT_TRUE(!rows[1].files && rows[1].inner);
  EXPECT_STREQ(rows.back().name, "unpack");  // what it hands out meets every row before it
  EXPECT_TRUE(rows.back().files && rows.back().inner);
}

TEST(FingerprintStageTest, AnInnerObjectIsLookedUpAsAFileOfItsBytes) {
  FakeFileSystem fs;
  FileAccess fa(&fs);
  // Sizes on either side of 300 and up to 5000. The fill depends on the size too, so each size
  // gives different bytes.
  for (size_t size : {1u, 299u, 301u, 4300u, 5000u}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + size) & 0xff);
    fs.PutFile("C:\\x.bin", bytes);
    // The file path opens a handle that is closed after its lookup, before the in-memory lookup is
    // compared.
    const int32_t h = OpenFileForRead(fa, "C:\\x.bin");
    const std::string from_file = LookupFingerprint(fa, h);
    CloseFile(fa, h);
    EXPECT_EQ(LookupFingerprintOf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), from_file) << size;
  }
}

}  // namespace
}  // namespace zefo
