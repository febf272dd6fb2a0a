// What the scanner page's job costs per file beyond the walk itself: a Custom Scan of
// 10,000 files on a real prefix with a check that does nothing, against a bare counting
// walk plus scanning walk over the same folders.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/machine_path.h"
#include "platform/testing/temp_machine.h"
#include "ratio_reporter.h"
#include "scan/scanner_page.h"

namespace zefo {
namespace {

// 100 folders of 100 files each give 10,000 files in the tree.
constexpr int kFolders = 100, kFilesPerFolder = 100;

// The tree is built once, on first use, and shared by both benchmarks, so both walk the same
// 10,000 files on the same machine.
TempMachine& Tree() {
  static TempMachine* m = [] {
    auto* machine = new TempMachine;
    for (int f = 0; f < kFolders; ++f) {
      for (int i = 0; i < kFilesPerFolder; ++i) {
        machine->Put("tree/d" + std::to_string(f) + "/f" + std::to_string(i) + ".exe", "x");
      }
    }
    return machine;
  }();
  return *m;
}

// Counts the files under folder, descending into every subfolder. Reparse points are neither
// counted nor followed. A folder that fails to list counts as 0, and on_file may be empty.
int64_t Walk(FileSystem& fs, const std::string& folder, const std::function<void(const std::string&)>& on_file) {
  std::vector<FindData> entries;
  if (!fs.ListFolder(folder, &entries, FileSystem::Listing::kKinds)) return 0;
  int64_t n = 0;
  for (const FindData& e : entries) {
    const std::string path = JoinMachinePath(folder, e.name);
    if (e.attributes & attr::kDirectory) {
      n += Walk(fs, path, on_file);
    } else if (!(e.attributes & attr::kReparsePoint)) {
      ++n;
      if (on_file) on_file(path);
    }
  }
  return n;
}

void BM_BareWalks(benchmark::State& state) {
  FileSystem& fs = Tree().fs();
  int64_t files = 0;
  for (auto _ : state) {
    // Only the second walk's count goes into files, so the rate is files of one walk per time of
    // both walks together.
    int64_t counted = Walk(fs, "C:\\tree", nullptr);
    files += Walk(fs, "C:\\tree", [](const std::string& p) { benchmark::DoNotOptimize(p.data()); });
    benchmark::DoNotOptimize(counted);
  }
  state.SetItemsProcessed(files);
  // Named bytes_per_second because that is the counter RatioReporter reads as a run's rate.
  // kIsRate divides the file count by the run's time.
  state.counters["bytes_per_second"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_ScannerPage(benchmark::State& state) {
  FileSystem& fs = Tree().fs();
  ResultList detections;
  ScannerEnvironment env;
  env.fs = &fs;
  env.detections = &detections;
  env.pick_folder = [] { return std::string("C:\\tree"); };
  // The check does nothing but keep the path alive. The run then measures the scanner page's own
  // cost per file.
  env.check_file = [](const std::string& p, WalkMemo*, ResultSink*) { benchmark::DoNotOptimize(p.data()); };
  env.yield = [] {};
  ScannerPage page(env);
  int64_t files = 0;
  for (auto _ : state) {
    page.ClickScan(2);
    // Adds the scanned count of the job that ClickScan just ran.
    files += page.job().scanned;
  }
  state.SetItemsProcessed(files);
  state.counters["bytes_per_second"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

}  // namespace
}  // namespace zefo

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BM_BareWalks", zefo::BM_BareWalks)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ScannerPage", zefo::BM_ScannerPage)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  zefo::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bare = reporter.rate("BM_BareWalks"), page = reporter.rate("BM_ScannerPage");
  // A ratio of 1 means the scanner page adds nothing per file over the two bare walks.
  if (bare > 0) std::printf("\nScanner page / bare walks, files per second: %.2f\n", page / bare);
  return 0;
}
