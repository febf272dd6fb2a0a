/*
 * Drives LoadYaraRuleSet end to end on rule files written into a fresh /tmp folder, with the cache
 * folder beside them. The tests cover which rules are reported, how compile errors name their
 * files, when the cache is taken or rebuilt, builders in separate processes at once, and threads
 * scanning one set.
 */
#include "knowledge/yara/yara_rule_set.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zefo {
namespace {

class YaraRuleSetTest : public ::testing::Test {
 protected:
  // db holds the sources; cache is left for WriteYaraCache to create.
  void SetUp() override {
    char tmpl[] = "/tmp/zefo-yara-set-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    mkdir((dir_ + "/db").c_str(), 0700);
    options_.paths = {dir_ + "/db"};
    options_.cache_folder = dir_ + "/cache";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  // A later modification time than any before, whatever the clock's grain.
  void Touch(const std::string& name, int seconds) {
    const std::string path = dir_ + "/" + name;
    // Sets both the access and the modification time to a fixed base plus seconds; the result of
    // utimensat is not checked.
    struct timespec times[2] = {{1700000000 + seconds, 0}, {1700000000 + seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  // Expects success and prints the first error otherwise; the set is null when there is no rule
  // file.
  std::shared_ptr<const YaraRuleSet> Load(YaraLoadReport* report) {
    std::shared_ptr<const YaraRuleSet> set;
    EXPECT_TRUE(LoadYaraRuleSet(options_, &set, report)) << (report->errors.empty() ? "" : report->errors[0]);
    return set;
  }
  // Collects every reported name; the callback always returns true, so the scan never stops early.
  static std::vector<std::string> Names(const YaraRuleSet& set, const std::string& bytes) {
    std::vector<std::string> names;
    set.Scan(bytes, 0, [&](const std::string& n) { return names.push_back(n), true; });
    return names;
  }
  // Returns the last entry that ls prints; the tests that use it leave a single cache file.
  std::string CacheFile() {
    const std::string folder = dir_ + "/cache";
    std::string found;
    std::unique_ptr<FILE, int (*)(FILE*)> ls(popen(("ls '" + folder + "'").c_str(), "r"), pclose);
    char line[512];
    while (ls && fgets(line, sizeof(line), ls.get())) found = folder + "/" + std::string(line, strcspn(line, "\n"));
    return found;
  }

  std::string dir_;
  YaraLoadOptions options_;
};

TEST_F(YaraRuleSetTest, NamesFollowWhatIsReported) {
  // Four rules: plain is reported, hidden is private, uses_hidden has no strings, and dropped is
  // named by x.ign2.
  Write("db/a.yar",
        "rule plain { strings: $a = \"needle\" condition: $a }\n"
        "private rule hidden { strings: $a = \"needle\" condition: $a }\n"
        "rule uses_hidden { condition: hidden }\n"
        "rule dropped { strings: $a = \"needle\" condition: $a }\n");
  // The same rule name in another file is allowed because each file has its own namespace.
  Write("db/b.yara", "rule plain { strings: $a = \"need\" condition: $a }\n");
  // The second line is a full report name, not a bare one, so plain is still reported.
  Write("db/x.ign2", "dropped\nYARA.plain.UNOFFICIAL\n");
  options_.paths.push_back(dir_ + "/db/b.yara");  // named twice, read once
  YaraLoadReport report;
  auto set = Load(&report);
  ASSERT_TRUE(set);
  // One plain from each file, in rule order; "needle" also contains "need".
  EXPECT_EQ(Names(*set, "a needle"), (std::vector<std::string>{"YARA.plain.UNOFFICIAL", "YARA.plain.UNOFFICIAL"}));
  EXPECT_TRUE(Names(*set, "nothing").empty());
  ASSERT_EQ(set->sources().size(), 2u);
  // All four rules of a.yar are counted, one of them skipped and one ignored; hidden is counted
  // only.
  EXPECT_EQ(set->sources()[0].rules, 4);
  EXPECT_EQ(set->sources()[0].skipped, 1);
  EXPECT_EQ(set->sources()[0].ignored, 1);
  bool warned = false;
  for (const std::string& w : report.warnings) warned |= w.find("rule uses_hidden has no strings") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST_F(YaraRuleSetTest, ASyntaxErrorNamesTheFileAndLineAndGivesNoSet) {
  Write("db/good.yar", "rule good { strings: $a = \"x1\" condition: $a }\n");
  Write("db/bad.yar", "rule bad {\n  strings: $a = \"x\"\n  condition: $a and\n}\n");
  Write("db/worse.yar", "rule worse { condition: nosuch }\n");
  YaraLoadReport report;
  std::shared_ptr<const YaraRuleSet> set;
  EXPECT_FALSE(LoadYaraRuleSet(options_, &set, &report));
  EXPECT_FALSE(set);
  // good.yar adds no error, so two errors show that each bad file was checked even after the first
  // failure.
  ASSERT_EQ(report.errors.size(), 2u);
  // rfind(prefix, 0) == 0 tests that the error starts with prefix.
  EXPECT_EQ(report.errors[0].rfind(dir_ + "/db/bad.yar:4: ", 0), 0u) << report.errors[0];
  EXPECT_EQ(report.errors[1].rfind(dir_ + "/db/worse.yar:1: ", 0), 0u) << report.errors[1];
}

TEST_F(YaraRuleSetTest, WarmLoadTakesTheCacheUntilASourceChanges) {
  Write("db/a.yar", "rule one { strings: $a = \"first\" condition: $a }\n");
  // A fixed time, so the Touch at 2 below surely differs from it.
  Touch("db/a.yar", 1);
  YaraLoadReport cold, warm, changed;
  auto a = Load(&cold);
  EXPECT_FALSE(cold.from_cache);
  auto b = Load(&warm);
  EXPECT_TRUE(warm.from_cache);
  // The cached rules give the same key, payload bytes and ignore lists, so the identity is the
  // same.
  EXPECT_EQ(a->identity(), b->identity());
  EXPECT_EQ(Names(*b, "first"), std::vector<std::string>{"YARA.one.UNOFFICIAL"});

  // New content and time change IdentityText, so the key changes too.
  Write("db/a.yar", "rule two { strings: $a = \"second\" condition: $a }\n");
  Touch("db/a.yar", 2);
  auto c = Load(&changed);
  EXPECT_FALSE(changed.from_cache);
  EXPECT_NE(c->identity(), a->identity());
  // Only rule two remains; "first" no longer matches anything.
  EXPECT_EQ(Names(*c, "first second"), std::vector<std::string>{"YARA.two.UNOFFICIAL"});

  YaraLoadReport ignored;
  // Ignore lists are not part of the key, so the cache is still taken.
  Write("db/x.ign2", "two\n");
  auto d = Load(&ignored);
  EXPECT_TRUE(ignored.from_cache);
  EXPECT_NE(d->identity(), c->identity()) << "an ignore list changes what is reported";
}

TEST_F(YaraRuleSetTest, AnIncludedFileIsPartOfTheSourcesIdentity) {
  // Placed outside db, so only the include brings it in.
  Write("common.inc", "rule inc { strings: $a = \"alpha\" condition: $a }\n");
  Touch("common.inc", 1);
  // The include is resolved against the folder of db/a.yar.
  Write("db/a.yar", "include \"../common.inc\"\nrule main { strings: $a = \"beta\" condition: $a }\n");
  YaraLoadReport r1, r2;
  auto a = Load(&r1);
  EXPECT_EQ(Names(*a, "alpha"), std::vector<std::string>{"YARA.inc.UNOFFICIAL"});
  // a.yar is untouched; only the included file changes.
  Write("common.inc", "rule inc2 { strings: $a = \"gamma\" condition: $a }\n");
  Touch("common.inc", 2);
  auto b = Load(&r2);
  // Stale through the include identities stored in the cache header.
  EXPECT_FALSE(r2.from_cache);
  EXPECT_EQ(Names(*b, "alpha gamma"), std::vector<std::string>{"YARA.inc2.UNOFFICIAL"});
}

TEST_F(YaraRuleSetTest, DamagedOrForeignCacheFilesAreRebuiltSilently) {
  Write("db/a.yar", "rule one { strings: $a = \"first\" condition: $a }\n");
  YaraLoadReport first;
  Load(&first);
  // The first load left exactly one cache file.
  const std::string cache = CacheFile();
  ASSERT_FALSE(cache.empty());
  std::string whole;
  {
    std::ifstream in(cache, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Half the file; 20 bytes, cut inside the key; empty; all 'Z', a wrong magic; and the first 60
  // bytes with zeros after. Without includes the header takes 44 bytes, so the last one keeps a
  // valid header over a zeroed payload.
  const std::string damaged[] = {whole.substr(0, whole.size() / 2), whole.substr(0, 20), "",
                                 std::string(whole.size(), 'Z'), whole.substr(0, 60) + std::string(whole.size() - 60, '\0')};
  for (const std::string& bytes : damaged) {
    // Rewrites the file in place, keeping its mode and owner, so only the content is wrong.
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << bytes;
    YaraLoadReport rebuilt, warm;
    auto set = Load(&rebuilt);
    ASSERT_TRUE(set);
    EXPECT_FALSE(rebuilt.from_cache);
    // Rebuilding adds no error to the report.
    EXPECT_TRUE(rebuilt.errors.empty());
    EXPECT_EQ(Names(*set, "first"), std::vector<std::string>{"YARA.one.UNOFFICIAL"});
    Load(&warm);
    EXPECT_TRUE(warm.from_cache) << "the rebuilt file is taken next time";
  }
}

TEST_F(YaraRuleSetTest, BuildersAtOnceLeaveOneWholeCacheFile) {
  std::string many;
  // 300 rules make each compile and each cache write large.
  for (int i = 0; i < 300; ++i) {
    many += "rule r" + std::to_string(i) + " { strings: $a = \"token" + std::to_string(i) + "x\" condition: $a }\n";
  }
  Write("db/many.yar", many);
  std::vector<pid_t> children;
  for (int i = 0; i < 4; ++i) {
    // Each of the 4 children loads, scans and changes the source three times.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int round = 0; round < 3; ++round) {
        YaraLoadReport report;
        std::shared_ptr<const YaraRuleSet> set;
        // _exit rather than return or an assertion, so a child never goes on into gtest or runs
        // the fixture's TearDown, which would delete dir_ under the others.
        if (!LoadYaraRuleSet(options_, &set, &report) || !set || set->rule_count() != 300) _exit(1);
        std::vector<std::string> names;
        set->Scan("token42x", 0, [&](const std::string& n) { return names.push_back(n), true; });
        if (names != std::vector<std::string>{"YARA.r42.UNOFFICIAL"}) _exit(1);
        // Another builder's file replaced under a reader: the next load still finds it whole.
        std::ofstream(dir_ + "/db/many.yar", std::ios::app) << "\n";
        // Each child and round gets its own time, 10*i+round, so every round changes the key and
        // the next load by any process compiles and replaces the cache file.
        Touch("db/many.yar", 10 * i + round);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  YaraLoadReport a, b;
  // This load may compile the last state; the one after must find it cached.
  Load(&a);
  Load(&b);
  EXPECT_TRUE(b.from_cache);
  // Counts the cache folder entries whose names contain "tmp".
  std::unique_ptr<FILE, int (*)(FILE*)> ls(popen(("ls '" + dir_ + "/cache' | grep -c tmp").c_str(), "r"), pclose);
  char count[16] = {};
  ASSERT_TRUE(fgets(count, sizeof(count), ls.get()));
  EXPECT_STREQ(count, "0\n") << "no temporary file is left";
}

TEST_F(YaraRuleSetTest, ThreadsScanOneSetAtOnce) {
  // Two rules, and each test line matches exactly one of them.
  Write("db/a.yar", "rule even { strings: $a = \"even\" condition: $a }\nrule odd { strings: $a = \"odd\" condition: $a }\n");
  YaraLoadReport report;
  auto set = Load(&report);
  ASSERT_TRUE(set);
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The threads share set, and each one writes only its own wrong[t].
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The offset t makes threads scan different inputs at the same step.
        const bool even = (i + t) % 2 == 0;
        const std::vector<std::string> want{even ? "YARA.even.UNOFFICIAL" : "YARA.odd.UNOFFICIAL"};
        if (Names(*set, even ? "an even line" : "an odd line") != want) ++wrong[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST_F(YaraRuleSetTest, WholeLanguageThroughLibyara) {
  // Uses the pe module, a regular expression match and a contains test, all compiled by libyara.
  Write("db/a.yar",
        "import \"pe\"\n"
        "rule is_pe { condition: pe.is_pe and uint16(0) == 0x5A4D }\n"  // no strings: skipped
        "rule mz_text { strings: $mz = \"MZ\" condition: $mz at 0 and pe.number_of_sections == 1 }\n"
        "rule m { strings: $a = \"zz\" condition: $a and \"abc\" matches /b/ and \"abc\" contains \"c\" }\n");
  YaraLoadReport report;
  auto set = Load(&report);
  ASSERT_TRUE(set);
  // is_pe is skipped for having no strings, and mz_text needs MZ at offset 0, so only m is
  // reported.
  EXPECT_EQ(Names(*set, "zz"), std::vector<std::string>{"YARA.m.UNOFFICIAL"});
}

}  // namespace
}  // namespace zefo
