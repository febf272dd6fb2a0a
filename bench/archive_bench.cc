// Inflate against zlib on the same streams (text, binary, repetitive, incompressible), Deflate64
// against Deflate on 7-Zip's streams of the same data, and peak memory while a 5 MiB
// archive is scanned member by member.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "alloc_counter.h"
#include "archive/file_type.h"
#include "archive/inflate.h"
#include "platform/fake/fake_file_system.h"
#include "ratio_reporter.h"

namespace zefo {
namespace {

// Builds exactly 4 MiB (4,194,304 bytes) of one of four kinds. A fixed seed of 9 gives the same
// bytes on every call, so zlib and Inflate decode identical streams.
Bytes Data(const std::string& kind) {
  std::mt19937 rng(9);
  Bytes d;
  if (kind == "text") {
    static const char* words[] = {"the ", "scan ", "virus ", "found ", "of ", "quarantine ", "file ", "and "};
    std::geometric_distribution<int> pick(0.3);
    // With p = 0.3 the small indices dominate. About 30% of picks are index 0, and index 7 is
    // reached mostly through larger draws wrapped by % 8.
    while (d.size() < (4u << 20)) {
      const char* w = words[pick(rng) % 8];
      d.insert(d.end(), w, w + strlen(w));
    }
  } else if (kind == "binary") {
    // Machine-code-like bytes: a skewed distribution with short repeats.
    std::geometric_distribution<int> pick(0.05);
    while (d.size() < (4u << 20)) {
      // Past 64 bytes, one step in four copies 3–12 bytes from 1–60 bytes back, so back never
      // reaches before the start. Copying byte by byte lets len exceed back and repeat the copied
      // bytes, as an overlapping match does.
      if (d.size() > 64 && rng() % 4 == 0) {
        size_t back = 1 + rng() % 60, len = 3 + rng() % 10;
        for (size_t i = 0; i < len; ++i) d.push_back(d[d.size() - back]);
      } else {
        d.push_back(static_cast<uint8_t>(pick(rng)));
      }
    }
  } else if (kind == "repetitive") {
    // What deflate shrinks most: runs of one byte and long matches within its window (a
    // 20,000-byte block again and again, with runs of zeros between).
    Bytes block(20000);
    for (auto& b : block) b = static_cast<uint8_t>(rng());
    while (d.size() < (4u << 20)) {
      d.insert(d.end(), block.begin(), block.end());
      // Appends a run of 3,000 to 5,999 zero bytes after each copy of the random block.
      d.insert(d.end(), 3000 + rng() % 3000, 0);
    }
  } else {
    // Random data in a period longer than deflate's window: stored blocks.
    Bytes block(50000);
    for (auto& b : block) b = static_cast<uint8_t>(rng());
    while (d.size() < (4u << 20)) d.insert(d.end(), block.begin(), block.end());
  }
  // The last insert usually overshoots 4 MiB, so the buffer is trimmed to exactly that size.
  d.resize(4u << 20);
  return d;
}

// Window bits of -15 give a raw deflate stream with no zlib header or checksum, which is the form
// a ZIP member holds. Level 6 and memLevel 9 are used.
Bytes RawDeflate(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the output for the worst case, so a single Z_FINISH call finishes the
  // stream. total_out then gives the packed length.
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The baseline: zlib inflates the raw stream into a buffer of exactly the original size. The rate
// is counted on uncompressed bytes, so it matches BM_Inflate's.
void BM_Zlib(benchmark::State& state, std::string kind) {
  const Bytes data = Data(kind), packed = RawDeflate(data);
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -15);
    Bytes out(data.size());
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Inflate(benchmark::State& state, std::string kind) {
  const Bytes data = Data(kind), packed = RawDeflate(data);
  for (auto _ : state) {
    // Each iteration decodes a fresh copy of the packed stream, and that copy is inside the timed
    // loop.
    Bytes b = packed;
    Inflate(b, static_cast<int32_t>(data.size()) - 1, false, nullptr);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// The raw stream of the one member of a ZIP that 7-Zip writes with the given method.
bool SevenZipStream(const Bytes& data, const char* method, Bytes* raw) {
  // mkdtemp replaces the Xs with a unique name in place, so the array must be writable.
  char dir[] = "/tmp/zefo-bench-XXXXXX";
  if (!mkdtemp(dir)) return false;
  std::string d = dir;
  std::ofstream(d + "/data.bin", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  std::string cmd = "cd " + d + " && 7z a -tzip -mm=" + method + " -mx=5 out.zip data.bin >/dev/null 2>&1";
  bool ok = std::system(cmd.c_str()) == 0;
  std::stringstream ss;
  ss << std::ifstream(d + "/out.zip", std::ios::binary).rdbuf();
  std::string zip = ss.str();
  // The temporary folder is removed before any check, so it is gone on failure too.
  std::system(("rm -rf " + d).c_str());
  if (!ok || zip.size() < 30) return false;
  auto u16 = [&](size_t p) { return static_cast<uint8_t>(zip[p]) | static_cast<uint8_t>(zip[p + 1]) << 8; };
  auto u32 = [&](size_t p) { return static_cast<uint32_t>(u16(p)) | static_cast<uint32_t>(u16(p + 2)) << 16; };
  // The member's data follows the 30-byte local header, its name (length at offset 26) and its
  // extra field (length at offset 28). With the 8-byte name data.bin and no extra field, the data
  // starts at 38.
  const size_t start = 30 + u16(26) + u16(28);
  // The compressed size sits at offset 18 of the local header.
  const size_t size = u32(18);
  if (start + size > zip.size()) return false;
  raw->assign(zip.begin() + static_cast<ptrdiff_t>(start), zip.begin() + static_cast<ptrdiff_t>(start + size));
  return true;
}

// Runs once per method on the text data. If the 7z command fails or the ZIP is too short, the run
// is skipped with an error.
void BM_SevenZip(benchmark::State& state, std::string method) {
  const Bytes data = Data("text");
  Bytes raw;
  if (!SevenZipStream(data, method.c_str(), &raw)) {
    state.SkipWithError("7z is not available");
    return;
  }
  const bool d64 = method == "Deflate64";
  for (auto _ : state) {
    Bytes b = raw;
    InflateResult r = Inflate(b, static_cast<int32_t>(data.size()) - 1, d64, nullptr);
    // Each iteration compares the output with the input, so a wrong decode marks the run instead
    // of only timing it.
    if (r.failed() || b != data) state.SkipWithError("wrong output");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// Peak heap while a ZIP of about 5 MiB (one deflated member of 16 MiB) is scanned.
void BM_ScanArchivePeak(benchmark::State& state) {
  Bytes big = Data("text");
  while (big.size() < (16u << 20)) big.insert(big.end(), big.begin(), big.begin() + (4 << 20));
  big.resize(16u << 20);
  // Every seventh byte is set to a value that changes every 512 bytes. At i = 1,024 it is 2.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<uint8_t>(i >> 9);  // less compressible
  Bytes packed = RawDeflate(big);
  std::string zip;
  // Appends v as n bytes, least significant first, which is the byte order of ZIP header fields.
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) zip.push_back(static_cast<char>(v >> (8 * i)));
  };
  const uint32_t crc = static_cast<uint32_t>(crc32(0, big.data(), static_cast<uInt>(big.size())));
  // Writes the local header: version 20, no flags, method 8 (deflate), zero time and date, the CRC
  // and both sizes, a 3-byte name and no extra field.
  le(0x04034B50, 4); le(20, 2); le(0, 2); le(8, 2); le(0, 4); le(crc, 4);
  le(static_cast<uint32_t>(packed.size()), 4); le(static_cast<uint32_t>(big.size()), 4); le(3, 2); le(0, 2);
  zip += "big";
  zip.append(packed.begin(), packed.end());
  const uint32_t cd = static_cast<uint32_t>(zip.size());
  // The central directory entry repeats the method, CRC, sizes and name. It records offset 0,
  // where the local header starts.
  le(0x02014B50, 4); le(20, 2); le(20, 2); le(0, 2); le(8, 2); le(0, 4); le(crc, 4);
  le(static_cast<uint32_t>(packed.size()), 4); le(static_cast<uint32_t>(big.size()), 4); le(3, 2);
  le(0, 2); le(0, 2); le(0, 2); le(0, 2); le(0, 4); le(0, 4);
  zip += "big";
  const uint32_t cd_size = static_cast<uint32_t>(zip.size()) - cd;
  // The end record lists one entry and gives the directory's size and its offset, cd.
  le(0x06054B50, 4); le(0, 4); le(1, 2); le(1, 2); le(cd_size, 4); le(cd, 4); le(0, 2);
  FakeFileSystem fs;
  fs.PutFile("C:\\a.zip", zip);
  FileAccess fa(&fs);
  size_t peak = 0;
  for (auto _ : state) {
    // LiveBytes is read before ResetPeak, so the peak minus before counts only what this iteration
    // adds above its starting heap.
    const size_t before = bench::LiveBytes();
    bench::ResetPeak();
    Cls_GetFileType archive(ArchiveEnvironment{&fa, nullptr, nullptr});
    archive.Get_Contents("C:\\a.zip");
    std::vector<bool> flags(static_cast<size_t>(archive.FileCount()) + 1, false);
    // Marks only index 1 for UnPack in a vector one longer than the file count.
    flags[1] = true;
    archive.UnPack(flags, "");
    peak = std::max(peak, bench::PeakBytes() - before);
  }
  state.counters["archive_bytes"] = static_cast<double>(zip.size());
  state.counters["largest_member"] = static_cast<double>(big.size());
  // The peak heap is reported as a multiple of the 16 MiB member's size.
  state.counters["peak_over_member"] = static_cast<double>(peak) / static_cast<double>(big.size());
}

}  // namespace
}  // namespace zefo

int main(int argc, char** argv) {
  using namespace zefo;
  // Each data kind gets a zlib and an Inflate run under matching names, so the summary below can
  // pair their rates.
  for (const char* kind : {"text", "binary", "repetitive", "incompressible"}) {
    benchmark::RegisterBenchmark((std::string("BM_Zlib/") + kind).c_str(), BM_Zlib, std::string(kind))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_Inflate/") + kind).c_str(), BM_Inflate, std::string(kind))
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* method : {"Deflate", "Deflate64"}) {
    benchmark::RegisterBenchmark((std::string("BM_SevenZip/") + method).c_str(), BM_SevenZip, std::string(method))
        ->Unit(benchmark::kMillisecond);
  }
  // Fixed at three iterations, since each one scans the whole 16 MiB member.
  benchmark::RegisterBenchmark("BM_ScanArchivePeak", BM_ScanArchivePeak)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* kind : {"text", "binary", "repetitive", "incompressible"}) {
    // For repetitive data the goal is to match zlib. For the other kinds, half of zlib's rate is
    // the goal.
    const double goal = std::string(kind) == "repetitive" ? 1.0 : 0.5;
    double z = reporter.rate(std::string("BM_Zlib/") + kind), ours = reporter.rate(std::string("BM_Inflate/") + kind);
    // rate returns 0 for a run that did not happen, for example one filtered out. The guard then
    // skips that line rather than dividing by zero.
    if (z > 0) std::printf("Inflate / zlib output rate, %-14s: %.2f (goal >= %.1f)\n", kind, ours / z, goal);
  }
  double d = reporter.rate("BM_SevenZip/Deflate"), d64 = reporter.rate("BM_SevenZip/Deflate64");
  if (d > 0 && d64 > 0) std::printf("Deflate64 / Deflate output rate (7-Zip streams): %.2f (goal ~1)\n", d64 / d);
  return 0;
}
