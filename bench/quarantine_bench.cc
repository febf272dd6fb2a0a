// Quarantine and restore of files of 1 KiB, 1 MiB and 50 MiB on a real prefix (time and peak
// heap against the file size), and loading a list of 1,000 quarantine files.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "alloc_counter.h"
#include "core/file_helpers.h"
#include "platform/testing/temp_machine.h"
#include "ratio_reporter.h"
#include "remedy/quarantine_store.h"

namespace zefo {
namespace {

// Times a quarantine and a restore of the same file per iteration, and records the heap peak each
// pair adds, as a multiple of the file size.
void BM_QuarantineAndRestore(benchmark::State& state) {
  TempMachine m;
  FileAccess fa(&m.fs());
  QuarantineStore store(&fa, "C:\\app");
  m.fs().CreateFolder("C:\\app");
  const size_t size = static_cast<size_t>(state.range(0));
  std::string data(size, '\0');
  // Byte i is i × 131 mod 256, so i = 2 gives 6. Since 131 is odd, the pattern runs through all
  // 256 values before it repeats.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 131);
  size_t peak = 0;
  for (auto _ : state) {
    // Writing the victim file back is left out of the timing. Only quarantine and restore are
    // timed.
    state.PauseTiming();
    const std::string path = m.Put("victim.bin", data);
    state.ResumeTiming();
    const size_t before = bench::LiveBytes();
    bench::ResetPeak();
    std::string q;
    store.QuarantineFile(path, &q);
    // The quarantined name returned through q is what RestoreQuarantined is given.
    store.RestoreQuarantined(q, path);
    peak = std::max(peak, bench::PeakBytes() - before);
  }
  state.counters["peak_over_size"] = static_cast<double>(peak) / static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_QuarantineAndRestore)->Arg(1 << 10)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

void BM_LoadQuarantineList(benchmark::State& state) {
  TempMachine m;
  FileAccess fa(&m.fs());
  m.fs().CreateFolder("C:\\app");
  QuarantineStore store(&fa, "C:\\app");
  // Setup quarantines 1,000 files of 2,000 bytes each before timing, so only loading the list is
  // measured.
  for (int i = 0; i < 1000; ++i) {
    const std::string path = m.Put("f" + std::to_string(i) + ".exe", std::string(2000, 'x'));
    store.QuarantineFile(path);
  }
  size_t rows = 0;
  for (auto _ : state) rows = store.LoadQuarantineList().size();
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadQuarantineList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zefo

BENCHMARK_MAIN();
