/*
 * Tests YaraStage against real rules compiled from a temporary folder, with a RecordingContext
 * that writes down each match and each incomplete mark. The fixture's two rules both match any
 * text holding "mark", so one object can be named once or twice depending on all_match. The time
 * test uses a rule whose nested loops over filesize the test expects to outlast a one-second limit
 * on 200000 bytes.
 */
#include "knowledge/yara/yara_stage.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

// A scan around one object: what the stage says is written down.
class RecordingContext : public StageContext {
 public:
  Entry entry() const override { return Entry::kFile; }
  const Settings& options() const override { return settings; }
  const StageOptions& stage_options() const override { return stage; }
  FileAccess& files() const override { return fa; }
  WalkMemo* walk() const override { return nullptr; }
  bool Found(const ScanObject& object, const std::string& name) override {
    found.push_back(object.path + " = " + name);
    // Returning all_match is what lets the first test see one name and the second see both.
    return stage.all_match;
  }
  void Incomplete(const ScanObject& object, SkipReason reason) override { incomplete.push_back(reason); }
  bool HandOut(const ScanObject&, const std::string&, std::string_view, const std::string&) override { return true; }
  bool Ended() const override { return ended; }

  Settings settings;
  StageOptions stage;
  // These are mutable because files() is const yet hands out a non-const FileAccess over this
  // fake.
  mutable FakeFileSystem fs;
  mutable FileAccess fa{&fs};
  std::vector<std::string> found;
  std::vector<SkipReason> incomplete;
  bool ended = false;
};

class YaraStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zefo-yara-stage-XXXXXX";
    // mkdtemp replaces the X's in place, so tmpl then holds the created folder's name.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // "ark" lies inside "mark", so both rules match the same bytes.
    std::ofstream(dir_ + "/r.yar") << "rule first { strings: $a = \"mark\" condition: $a }\n"
                                      "rule second { strings: $a = \"ark\" condition: $a }\n";
    YaraLoadOptions options;
    options.paths = {dir_};
    YaraLoadReport report;
    std::shared_ptr<const YaraRuleSet> rules;
    // An ASSERT failure in SetUp skips the test body, so stage_ is never used unset.
    ASSERT_TRUE(LoadYaraRuleSet(options, &rules, &report));
    stage_ = std::make_unique<YaraStage>(rules);
  }
  // The folder path is single-quoted for the shell.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string dir_;
  std::unique_ptr<YaraStage> stage_;
};

TEST_F(YaraStageTest, AnInnerObjectIsNamedByTheFirstRuleOrByEveryRule) {
  ObjectBytes bytes(std::string_view("a mark inside"));
  ScanObject inner;
  inner.path = "C:\\t\\a.zip|> b.txt";
  inner.depth = 1;
  inner.bytes = &bytes;
  RecordingContext first;
  stage_->Examine(inner, first);
  // With all_match off only the first matching rule's name is recorded.
  EXPECT_EQ(first.found, std::vector<std::string>{"C:\\t\\a.zip|> b.txt = YARA.first.UNOFFICIAL"});
  RecordingContext every;
  every.stage.all_match = true;
  stage_->Examine(inner, every);
  EXPECT_EQ(every.found, (std::vector<std::string>{"C:\\t\\a.zip|> b.txt = YARA.first.UNOFFICIAL",
                                                   "C:\\t\\a.zip|> b.txt = YARA.second.UNOFFICIAL"}));
  // An ordinary matching scan leaves no incomplete mark.
  EXPECT_TRUE(every.incomplete.empty());
}

TEST_F(YaraStageTest, AnEndedScanAndACleanObjectGiveNothing) {
  ObjectBytes marked(std::string_view("mark"));
  ObjectBytes clean(std::string_view("nothing here"));
  ScanObject object;
  object.bytes = &marked;
  RecordingContext ended;
  ended.ended = true;
  // The ended context returns before any scan, even though these bytes match.
  stage_->Examine(object, ended);
  EXPECT_TRUE(ended.found.empty());
  object.bytes = &clean;
  RecordingContext context;
  stage_->Examine(object, context);
  EXPECT_TRUE(context.found.empty());
  // The stage's identity is the rule set's, and a loaded set gives a nonzero one.
  EXPECT_NE(stage_->identity(), 0u);
}

TEST(YaraStageTimeTest, ARuleThatRunsPastTheScanTimeMarksTheObjectNotFullyScanned) {
  char tmpl[] = "/tmp/zefo-yara-time-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::ofstream(dir + "/slow.yar") << "rule slow { strings: $a = \"x\" condition: $a and "
                                      "for all i in (0..filesize): (for all j in (0..filesize): (i + j >= 0)) }\n";
  YaraLoadOptions options;
  options.paths = {dir};
  YaraLoadReport report;
  std::shared_ptr<const YaraRuleSet> rules;
  ASSERT_TRUE(LoadYaraRuleSet(options, &rules, &report));
  YaraStage stage(rules);
  const std::string data(200000, 'x');
  ObjectBytes bytes{std::string_view(data)};
  ScanObject object;
  object.bytes = &bytes;
  RecordingContext context;
  context.stage.limits.max_scan_time_ms = 1;  // a second: libyara counts whole seconds
  stage.Examine(object, context);
  EXPECT_TRUE(context.found.empty());
  // Exactly one mark, and it is the time-limit reason, not a failure.
  EXPECT_EQ(context.incomplete, std::vector<SkipReason>{SkipReason::kMaxScanTime});
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace zefo
