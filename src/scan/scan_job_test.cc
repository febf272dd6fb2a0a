/*
 * Drives ScanJob over a fake file system with a real verdict pipeline whose only judging stage,
 * MarkStage, turns plain file bytes into found or not-fully-scanned rows, so every outcome kind
 * can be produced without real formats. The fixture builds the pipeline environment once, and its
 * Scan helper runs one job over C:\t, collecting each told outcome as a text line through Line and
 * keeping the job's counts for the checks. Later tests run the scanner page over the same tree and
 * require its lists, counters and history summary to match the job's outcomes, on one thread and
 * on several.
 */
#include "scan/scan_job.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "detection/pipeline.h"
#include "platform/fake/fake_file_system.h"
#include "scan/list_layouts.h"
#include "scan/scanner_page.h"

namespace zefo {
namespace {

// Names an object whose bytes begin with "BAD"; marks one whose bytes are "SKIP:REASON" not
// fully scanned with that reason: the outcomes a file may have, without real formats.
class MarkStage : public Stage {
 public:
  // Only an object whose bytes can be read whole is judged; any other gives no row. A "SKIP:" text
  // whose rest is not a reason name SkipReasonFromName knows gives no row either, so that file
  // ends clean.
  void Examine(const ScanObject& object, StageContext& context) const override {
    std::string_view all;
    if (!object.bytes->All(&all)) return;
    SkipReason reason;
    if (all.substr(0, 3) == "BAD") context.Found(object, "Mark.Bad");
    else if (all.substr(0, 5) == "SKIP:" && SkipReasonFromName(all.substr(5), &reason)) context.Incomplete(object, reason);
  }
};

// One outcome as a line: "KIND PATH [NAME|REASON ...]".
std::string Line(const FileOutcome& o) {
  // at() throws for an outcome missing from the map, so a new Outcome value must be added here
  // before a test can print it.
  static const std::map<Outcome, const char*> kKinds{{Outcome::kClean, "clean"},
                                                     {Outcome::kFound, "found"},
                                                     {Outcome::kNotFullyScanned, "not fully scanned"},
                                                     {Outcome::kExcluded, "excluded"},
                                                     {Outcome::kIgnored, "ignored"}};
  // A folder outcome (an excluded or unlistable folder) gets a trailing backslash, e.g. "excluded
  // C:\t\c\", which tells it apart from an excluded file of the same name.
  std::string line = std::string(kKinds.at(o.outcome)) + " " + o.file.machine + (o.folder ? "\\" : "");
  for (const ObjectOutcome& object : o.objects) {
    line += " " + (object.skipped ? std::string(SkipReasonName(object.reason)) : object.row.name);
  }
  return line;
}

class ScanJobTest : public ::testing::Test {
 protected:
  // C:\app is both a real folder of the fake file system and the pipeline's app folder.
  // report_skips is on so the pipeline gives skip rows, without which no file could end not fully
  // scanned.
  ScanJobTest() {
    fs_.PutFolder("C:\\app");
    env_.files = &fa_;
    env_.signatures = &table_;
    env_.app_folder = "C:\\app";
    env_.report_skips = true;
    env_.stages = {{"checks", nullptr, true, false}, {"marks", std::make_shared<MarkStage>(), true, true}};
  }

  // The outcomes of a scan of C:\t (walk order), the counts beside them.
  std::vector<std::string> Scan(int threads, bool filter = false) {
    // Each call builds its own pipeline from env_, so the runs at different thread counts in one
    // test share no pipeline object.
    VerdictPipeline pipeline(env_);
    std::vector<std::string> lines;
    ScanJobSetup setup;
    setup.fs = &fs_;
    setup.threads = threads;
    setup.filter_by_extension = filter;
    setup.check = [&](const PoolFile& f, ResultSink* sink) {
      // Deleting inside the check means the listing saw the file but the pipeline cannot open it;
      // the tests expect no outcome line for such a file.
      if (vanish_ == f.path) fs_.DeleteFile(f.path);  // gone between the listing and the check
      // The listing's identity is handed on only when the pool file says it has one.
      pipeline.Check(f.path, Entry::kFile, sink, f.memo, f.identified ? &f.identity : nullptr);
    };
    setup.leaves_out = [&](const WalkItem& item) { return excluded_.count(item.machine) > 0; };
    setup.outcome = [&](const FileOutcome& o) { lines.push_back(Line(o)); };
    ScanJob job(setup);
    WalkItem top;
    top.machine = "C:\\t";
    job.Scan(top, true);
    // Read after Scan returns, by which point every reached file has been checked and told, so the
    // counts are final for this run.
    counts_ = job.counts();
    return lines;
  }

  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  SignatureTable table_ = SignatureTable::FromText("12345678DATE.");
  PipelineEnvironment env_;
  std::set<std::string> excluded_;
  std::string vanish_;
  ScanCounts counts_;
};

TEST_F(ScanJobTest, EachFileOfATreeHasItsOutcomeInWalkOrderOnEveryThreadCount) {
  fs_.PutFile("C:\\t\\a\\bad.txt", "BAD");
  fs_.PutFile("C:\\t\\a\\clean.txt", "nothing here");
  std::vector<std::string> expected{"found C:\\t\\a\\bad.txt Mark.Bad"};
  // Every reason a stage may give, one file each.
  const SkipReason reasons[] = {SkipReason::kChanged,    SkipReason::kMaxRecursion, SkipReason::kMaxFiles,
                                SkipReason::kMaxFileSize, SkipReason::kMaxScanSize, SkipReason::kMaxScanTime,
                                SkipReason::kEncrypted,  SkipReason::kDamaged,     SkipReason::kUnreadable,
                                SkipReason::kUnsupported};
  for (size_t i = 0; i < std::size(reasons); ++i) {
    const std::string path = "C:\\t\\b\\f" + std::to_string(i) + ".bin";
    fs_.PutFile(path, std::string("SKIP:") + SkipReasonName(reasons[i]));
    expected.push_back("not fully scanned " + path + " " + SkipReasonName(reasons[i]));
  }
  fs_.PutFile("C:\\t\\c\\inside.txt", "BAD");
  excluded_.insert("C:\\t\\c");
  expected.push_back("excluded C:\\t\\c\\");
  fs_.PutFile("C:\\t\\d.txt", "BAD");
  excluded_.insert("C:\\t\\d.txt");
  expected.push_back("excluded C:\\t\\d.txt");
  fs_.PutFile("C:\\t\\e\\hidden.txt", "BAD");
  fs_.fail_hook = [](const std::string& op, const std::string& path) { return op == "list" && path == "C:\\t\\e"; };
  expected.push_back("not fully scanned C:\\t\\e\\ Unreadable");
  fs_.PutFile("C:\\t\\f.txt", "BAD");
  // f.txt still counts as reached, which is the last "+2" with g.txt below, yet it gives no
  // outcome line at all.
  vanish_ = "C:\\t\\f.txt";  // gone: nothing to name and nothing left unscanned
  fs_.PutFile("C:\\t\\g.txt", "BAD again");
  expected.push_back("found C:\\t\\g.txt Mark.Bad");
  // The same expected list on one, two and three threads is what holds the job to walk order
  // whatever the pool does.
  for (int threads : {1, 2, 3}) {
    // The first run deleted f.txt in its check, so it is put back before each later run to give
    // every thread count the same tree.
    if (threads > 1) fs_.PutFile("C:\\t\\f.txt", "BAD");
    EXPECT_EQ(Scan(threads), expected) << threads;
    EXPECT_EQ(counts_.scanned, 2u + std::size(reasons) + 2u) << threads;
    EXPECT_EQ(counts_.found, 2u);
    EXPECT_EQ(counts_.excluded, 2u);
    EXPECT_EQ(counts_.not_fully_scanned, std::size(reasons) + 1);
    EXPECT_EQ(counts_.ignored, 0u);
  }
}

// With the filter on, b.jpg is reached but not checked: it is told as ignored and still counts
// among scanned, so scanned is 2 while only one file was checked.
TEST_F(ScanJobTest, TheExtensionFilterIgnoresWhatItPassesOver) {
  fs_.PutFile("C:\\t\\a.exe", "BAD");
  fs_.PutFile("C:\\t\\b.jpg", "BAD");
  EXPECT_EQ(Scan(1, true), (std::vector<std::string>{"found C:\\t\\a.exe Mark.Bad", "ignored C:\\t\\b.jpg"}));
  EXPECT_EQ(counts_.scanned, 2u);
  EXPECT_EQ(counts_.ignored, 1u);
}

// identities is left at its default (on), so the pool file must carry the identity the listing
// gave, equal in state to what Identify reports for the same path.
TEST_F(ScanJobTest, TheListingsIdentityReachesTheCheck) {
  fs_.PutFile("C:\\t\\a.txt", "text");
  VerdictPipeline pipeline(env_);
  std::vector<PoolFile> checked;
  ScanJobSetup setup;
  setup.fs = &fs_;
  setup.check = [&](const PoolFile& f, ResultSink*) { checked.push_back(f); };
  ScanJob job(setup);
  WalkItem top;
  top.machine = "C:\\t";
  job.Scan(top, true);
  ASSERT_EQ(checked.size(), 1u);
  FileIdentity id;
  ASSERT_TRUE(fs_.Identify("C:\\t\\a.txt", &id));
  EXPECT_TRUE(checked[0].identified);
  EXPECT_TRUE(SameState(checked[0].identity, id));
}

// The scanner page is another door on the same walk: the same tree gives it the rows the
// job's outcomes hold, in the same order.
TEST_F(ScanJobTest, TheScannerPageListsWhatTheJobsOutcomesHold) {
  // The page's result lists hold rows only, so clean.txt shows nowhere and the comparison is
  // between row lists, not outcome lines.
  fs_.PutFile("C:\\t\\a\\bad.txt", "BAD");
  fs_.PutFile("C:\\t\\a\\clean.txt", "clean");
  fs_.PutFile("C:\\t\\b\\big.bin", "SKIP:MaxFileSize");
  fs_.PutFile("C:\\t\\b\\locked.bin", "SKIP:Encrypted");
  fs_.PutFile("C:\\t\\c\\inside.txt", "BAD");
  fs_.PutFile("C:\\t\\d\\hidden.txt", "BAD");
  fs_.PutFile("C:\\t\\e.txt", "BAD");
  excluded_.insert("C:\\t\\c");
  fs_.fail_hook = [](const std::string& op, const std::string& path) {
    return op == "list" && path == "C:\\t\\d";
  };
  std::vector<std::string> job_found, job_skipped;
  VerdictPipeline pipeline(env_);
  ScanJobSetup setup;
  setup.fs = &fs_;
  // The job gets the listing's identity when it has one, while the page's check further down
  // passes none, so both kinds of check are compared.
  setup.check = [&](const PoolFile& f, ResultSink* sink) {
    pipeline.Check(f.path, Entry::kFile, sink, f.memo, f.identified ? &f.identity : nullptr);
  };
  setup.leaves_out = [&](const WalkItem& item) { return excluded_.count(item.machine) > 0; };
  setup.outcome = [&](const FileOutcome& o) {
    for (const ObjectOutcome& object : o.objects) {
      (object.skipped ? job_skipped : job_found).push_back(object.row.path + " " + object.row.name);
    }
  };
  ScanJob job(setup);
  WalkItem top;
  top.machine = "C:\\t";
  job.Scan(top, true);

  ResultLists lists;
  LayoutLists(lists);
  VerdictPipeline page_pipeline(env_);  // as the desktop's: skip rows come with the file's rows
  ScannerEnvironment env;
  env.fs = &fs_;
  env.detections = &lists.mal;
  env.skipped = &lists.skipped;
  // The page's check gets the walk memo but no identity, matching NewJob, which turns identities
  // off for the page's jobs.
  env.check_file = [&](const std::string& path, WalkMemo* walk, ResultSink* sink) {
    page_pipeline.Check(path, Entry::kFile, sink, walk);
  };
  env.pick_folder = [] { return std::string("C:\\t"); };
  // The page asks for its exclusions as a predicate over machine path strings; it reads the same
  // excluded_ set the job's leaves_out reads.
  env.exclusions = [this]() -> std::function<bool(const std::string&)> {
    return [this](const std::string& path) { return excluded_.count(path) > 0; };
  };
  ScannerPage page(env);
  // With no pending target, a custom scan takes its folder from pick_folder, here C:\t, the same
  // target the job walked.
  page.ClickScan(static_cast<int>(PageScan::kCustom));
  const auto rows = [](const ResultList& list) {
    std::vector<std::string> r;
    for (const ListRow& row : list.Rows()) r.push_back(row.Column(2) + " " + row.Column(1));
    return r;
  };
  EXPECT_EQ(job_found, (std::vector<std::string>{"C:\\t\\a\\bad.txt Mark.Bad", "C:\\t\\e.txt Mark.Bad"}));
  // The unlistable folder's skip row carries the folder's path without a trailing backslash and
  // the reason as its name, hence "C:\t\d Unreadable".
  EXPECT_EQ(job_skipped, (std::vector<std::string>{"C:\\t\\b\\big.bin MaxFileSize",
                                                   "C:\\t\\b\\locked.bin Encrypted", "C:\\t\\d Unreadable"}));
  EXPECT_EQ(rows(lists.mal), job_found);
  EXPECT_EQ(rows(lists.skipped), job_skipped);
  // The page's scanned figure is read from its current job's counts, so it must equal the job's
  // own total for the same tree.
  EXPECT_EQ(page.job().scanned, static_cast<int64_t>(job.counts().scanned));
}

// A tree as the desktop's page and the command line's job both meet it.
struct Tree {
  // Shown through SCOPED_TRACE, so a failing expectation names the tree it came from.
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // below C:\t: path, bytes
  std::set<std::string> excluded;                          // machine paths
  // The fail hook makes only the listing of this exact machine path fail.
  std::string unlistable;                                  // a folder whose listing fails
  bool filter = false;                                     // "Filter by Extention"
  // Given to both doors: the job's setup and the page's environment.
  int threads = 1;
};

// What a door made of one scan: its rows ("PATH NAME"), and the counts it told.
struct DoorScan {
  // Each entry is "PATH NAME", as made from a detection row by the row lambda in the test.
  std::vector<std::string> found, skipped;
  uint64_t scanned = 0, ignored = 0, excluded = 0;
};

// The same trees give the page (its lists, its counters and the summary its history gets)
// what the job gives the command line, on one thread and on several.
TEST(ScanDoorsTest, ThePageAndTheCommandLinesJobGiveOneTreeTheSameOutcomes) {
  // The trees cover found, not fully scanned and clean files, excluded folders and files, an
  // excluded or unlistable target, the extension filter, and a large tree on three threads. In the
  // last one, file i goes to folder d(i mod 7) and is BAD when i is a multiple of 37, else a skip
  // when a multiple of 41: f0 is BAD in d0, f37 BAD in d2, f41 a skip in d6, and f82 would be a
  // skip but sits in unlistable d5.
  const std::vector<Tree> trees = {
      {"names, not fully scanned, clean", {{"a\\bad.txt", "BAD"}, {"a\\ok.txt", "ok"}, {"b\\big.bin", "SKIP:MaxFileSize"},
                                           {"b\\enc.zip", "SKIP:Encrypted"}, {"c.txt", "BAD"}}, {}, ""},
      {"exclusions of a folder and a file", {{"a\\bad.txt", "BAD"}, {"x\\bad.txt", "BAD"}, {"y.txt", "BAD"}},
       {"C:\\t\\x", "C:\\t\\y.txt"}, ""},
      {"the target excluded", {{"bad.txt", "BAD"}}, {"C:\\t"}, ""},
      {"a folder that cannot be listed", {{"a\\bad.txt", "BAD"}, {"d\\bad.txt", "BAD"}}, {}, "C:\\t\\d"},
      {"the target cannot be listed", {{"bad.txt", "BAD"}}, {}, "C:\\t"},
      {"the extension filter", {{"a.exe", "BAD"}, {"b.jpg", "BAD"}, {"c.txt", "SKIP:Damaged"}}, {}, "", true},
      {"many files on three threads",
       [] {
         std::vector<std::pair<std::string, std::string>> f;
         for (int i = 0; i < 300; ++i) {
           f.push_back({"d" + std::to_string(i % 7) + "\\f" + std::to_string(i) + ".exe",
                        i % 37 == 0 ? "BAD" : i % 41 == 0 ? "SKIP:MaxScanSize" : "ok"});
         }
         return f;
       }(),
       {"C:\\t\\d3"}, "C:\\t\\d5", true, 3},
  };
  const auto row = [](const DetectionRecord& r) { return r.path + " " + r.name; };
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.what);
    FakeFileSystem fs;
    fs.PutFolder("C:\\app");
    fs.PutFolder("C:\\t");
    for (const auto& [path, bytes] : tree.files) fs.PutFile("C:\\t\\" + path, bytes);
    // The hook keeps its own copy of the path, so it does not refer back into the tree it was made
    // from.
    const std::string unlistable = tree.unlistable;
    fs.fail_hook = [unlistable](const std::string& op, const std::string& path) {
      return op == "list" && path == unlistable;
    };
    FileAccess fa(&fs);
    const SignatureTable table = SignatureTable::FromText("12345678DATE.");
    PipelineEnvironment penv;
    penv.files = &fa;
    penv.signatures = &table;
    penv.app_folder = "C:\\app";
    penv.report_skips = true;
    penv.stages = {{"checks", nullptr, true, false}, {"marks", std::make_shared<MarkStage>(), true, true}};
    // Both doors check with this one pipeline, so a difference between them can only come from how
    // each walks and tells.
    VerdictPipeline pipeline(penv);
    // Exclusions keyed by machine path: the job gets it through each item's machine path, the page
    // as the plain string predicate it asks for.
    const auto leaves_out = [&tree](const std::string& machine) { return tree.excluded.count(machine) > 0; };

    // The command line's door: the job's outcomes and counts.
    DoorScan cli;
    {
      ScanJobSetup setup;
      setup.fs = &fs;
      setup.threads = tree.threads;
      setup.filter_by_extension = tree.filter;
      setup.check = [&](const PoolFile& f, ResultSink* sink) {
        pipeline.Check(f.path, Entry::kFile, sink, f.memo, f.identified ? &f.identity : nullptr);
      };
      setup.leaves_out = [&](const WalkItem& item) { return leaves_out(item.machine); };
      setup.outcome = [&](const FileOutcome& o) {
        for (const ObjectOutcome& object : o.objects) (object.skipped ? cli.skipped : cli.found).push_back(row(object.row));
      };
      ScanJob job(setup);
      WalkItem top;
      top.machine = "C:\\t";
      job.Scan(top, true);
      const ScanCounts c = job.counts();
      // Copied inside the block, so the job is destroyed before the page runs its own scan over
      // the same file system.
      cli.scanned = c.scanned, cli.ignored = c.ignored, cli.excluded = c.excluded;
    }

    // The desktop's door: the page's lists and labels, and the summary of its history.
    ResultLists lists;
    LayoutLists(lists);
    ScannerEnvironment env;
    env.fs = &fs;
    env.threads = tree.threads;
    env.detections = &lists.mal;
    env.skipped = &lists.skipped;
    env.check_file = [&](const std::string& path, WalkMemo* walk, ResultSink* sink) {
      pipeline.Check(path, Entry::kFile, sink, walk);
    };
    // The page reads the extension filter from its Settings, where the job got it as a setup flag;
    // both follow tree.filter.
    env.options = [&tree] {
      Settings s;
      if (tree.filter) s.Set(static_cast<int>(Option::kFilterByExtension), 1);
      return s;
    };
    env.pick_folder = [] { return std::string("C:\\t"); };
    env.exclusions = [&]() -> std::function<bool(const std::string&)> { return leaves_out; };
    std::vector<ScanSummary> ended;
    env.scan_ended = [&](const ScanSummary& s) { ended.push_back(s); };
    ScannerPage page(env);
    page.ClickScan(static_cast<int>(PageScan::kCustom));
    // Each page scan must end in exactly one summary handed to scan_ended.
    ASSERT_EQ(ended.size(), 1u);
    const ScanSummary& summary = ended[0];
    const auto rows = [](const ResultList& list) {
      std::vector<std::string> r;
      for (const ListRow& l : list.Rows()) r.push_back(l.Column(2) + " " + l.Column(1));
      return r;
    };
    EXPECT_EQ(rows(lists.mal), cli.found);
    EXPECT_EQ(rows(lists.skipped), cli.skipped);
    std::vector<std::string> summary_found;
    for (const DetectionRecord& d : summary.detections) summary_found.push_back(row(d));
    EXPECT_EQ(summary_found, cli.found);
    EXPECT_EQ(summary.scanned, cli.scanned);
    EXPECT_EQ(summary.ignored, cli.ignored);
    EXPECT_EQ(summary.excluded, cli.excluded);
    // The summary's skipped figure is the job's skipped rows, so it equals the number of skip rows
    // the command line collected.
    EXPECT_EQ(summary.skipped, cli.skipped.size());
    const ScannerView v = page.view();
    // Each counter label is the number followed by kFiles, the form Files builds for the page's
    // labels.
    EXPECT_EQ(v.lScanned.text, std::to_string(cli.scanned) + kFiles);
    EXPECT_EQ(v.lIgnored.text, std::to_string(cli.ignored) + kFiles);
    // The detected label counts found rows, not found files, so a file with several names adds
    // each of them.
    EXPECT_EQ(v.lInFile.text, std::to_string(cli.found.size()) + kFiles);
    EXPECT_EQ(v.lSkipped.text, std::to_string(cli.skipped.size()) + kFiles);
    // The banner depends only on whether any row was found: a tree with skip rows but no names
    // still shows no threat.
    EXPECT_EQ(v.label3.text, cli.found.empty() ? "NO THREAT FOUND." : "THREAT DETECTED!!!");
  }
}

}  // namespace
}  // namespace zefo
