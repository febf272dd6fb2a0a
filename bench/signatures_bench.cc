// HE3 decoding against zlib's inflate on the same text, loading a full database, and
// lookups in a small and a full table.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>

#include "alloc_counter.h"
#include "core/file_helpers.h"
#include "core/he3.h"
#include "platform/fake/fake_file_system.h"
#include "ratio_reporter.h"
#include "signatures/signature_table.h"

namespace zefo {
namespace {

// 1 MiB of word-like text.
const Bytes& Text() {
  // The fixed seed of 42 makes the text identical on every run. p = 0.18 makes earlier words more
  // frequent, and % 16 folds the rare large draws back into the list.
  static const Bytes text = [] {
    static const char* words[] = {"the", "scan", "of", "a", "file", "virus", "database", "found", "and",
                                  "protection", "is", "on", "quarantine", "restore", "windows", "system"};
    std::mt19937 rng(42);
    std::geometric_distribution<int> pick(0.18);
    Bytes t;
    while (t.size() < (1u << 20)) {
      const char* w = words[pick(rng) % 16];
      t.insert(t.end(), w, w + std::char_traits<char>::length(w));
      // About one separator in nine is a newline, the rest spaces.
      t.push_back(rng() % 9 == 0 ? '\n' : ' ');
    }
    // The last word usually overshoots, so the text is trimmed to exactly 1 MiB.
    t.resize(1u << 20);
    return t;
  }();
  return text;
}

// Returns 60 random uppercase hex digits from the caller's generator.
std::string Fingerprint(std::mt19937& rng) {
  static const char hex[] = "0123456789ABCDEF";
  std::string s(60, '0');
  for (char& c : s) c = hex[rng() % 16];
  return s;
}

std::string DatabaseText(int records, std::vector<std::string>* fps) {
  // Seeding with the record count makes the same count give the same fingerprints on each call.
  std::mt19937 rng(records);
  std::string text = "ZEFO-DB:2026-12-15;";
  for (int i = 0; i < records; ++i) {
    fps->push_back(Fingerprint(rng));
    // Each record goes on its own CRLF-separated line as fingerprint, colon, then a name numbered
    // by its index. fps keeps the fingerprints in order for later probes.
    text += "\r\n" + fps->back() + ":Malware.Name." + std::to_string(i);
  }
  return text;
}

void BM_He3Decode(benchmark::State& state) {
  // The text is encoded once outside the loop. Each iteration then decodes a fresh copy of it, and
  // that copy is inside the timing.
  Bytes packed = Text();
  EncodeByte(packed, packed.size());
  for (auto _ : state) {
    Bytes b = packed;
    DecodeByte(b, b.size());
    benchmark::DoNotOptimize(b.data());
  }
  // The rate is counted on the decoded text size, so it compares directly with BM_ZlibInflate.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_He3Decode);

void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& text = Text();
  uLongf packed_size = compressBound(text.size());
  Bytes packed(packed_size);
  // compress2 writes a zlib-wrapped stream, and packed_size is updated to its real length, which
  // uncompress is then given.
  compress2(packed.data(), &packed_size, text.data(), text.size(), Z_DEFAULT_COMPRESSION);
  for (auto _ : state) {
    Bytes out(text.size());
    uLongf out_size = out.size();
    uncompress(out.data(), &out_size, packed.data(), packed_size);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ZlibInflate);

void BM_LoadDatabase(benchmark::State& state) {
  std::vector<std::string> fps;
  Bytes packed = ToBytes(DatabaseText(kMaxSignatureRecords, &fps));
  EncodeByte(packed, packed.size());
  FakeFileSystem fs;
  fs.PutFile("C:\\db1.dbC", ToText(packed));
  FileAccess fa(&fs);
  // ResetPeak comes before LiveBytes here, so the peak is measured from this iteration's starting
  // heap. It covers the table's whole load while it is alive.
  size_t peak = 0;
  for (auto _ : state) {
    bench::ResetPeak();
    size_t before = bench::LiveBytes();
    SignatureTable table;
    LoadSignatureDatabase(fa, "C:\\db1.dbC", &table);
    peak = std::max(peak, bench::PeakBytes() - before);
    benchmark::DoNotOptimize(table.count());
  }
  state.counters["file_bytes"] = static_cast<double>(packed.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state) {
  std::vector<std::string> fps;
  SignatureTable table = SignatureTable::FromText(DatabaseText(static_cast<int>(state.range(0)), &fps));
  std::mt19937 rng(1);
  std::vector<std::string> probes;
  // Odd indices take a fingerprint stored in the table, even ones a freshly generated one.
  for (int i = 0; i < 4096; ++i) probes.push_back(i % 2 ? fps[rng() % fps.size()] : Fingerprint(rng));
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // Masking with 4095 cycles over the 4,096 probes without a bounds check.
    hits += table.Lookup(probes[i++ & 4095]) != nullptr;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Lookup)->Arg(10)->Arg(kMaxSignatureRecords);

}  // namespace
}  // namespace zefo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zefo::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double he3 = reporter.rate("BM_He3Decode"), zlib = reporter.rate("BM_ZlibInflate");
  if (he3 > 0 && zlib > 0) std::printf("\nHE3 decode / zlib inflate output rate: %.2f (goal >= 0.33)\n", he3 / zlib);
  // Lookup runs are named by their argument, so the full-table run is read under its record count.
  double small = reporter.time("BM_Lookup/10"), full = reporter.time("BM_Lookup/32767");
  if (small > 0 && full > 0) std::printf("lookup time, 32767 records / 10 records: %.2f (goal <= 2)\n", full / small);
  return 0;
}
