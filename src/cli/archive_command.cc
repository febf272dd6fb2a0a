// archive list|cat and inflate: the archive readers and the Deflate decoder over files.
#include <cstdio>
#include <iostream>

#include "archive/file_type.h"
#include "archive/inflate.h"
#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "core/file_helpers.h"

namespace zefo {
namespace {

// Opens the archive; on failure prints why and sets *code.
bool OpenArchive(CliContext& ctx, Cls_GetFileType& archive, const std::string& arg, int* code) {
  std::string path;
  if (!ctx.RequireFile(arg, &path)) {
    *code = kExitUsage;
    return false;
  }
  // Get_Contents' result separates an unrecognised format from a damaged one, and the two get
  // different messages, both with exit code kExitFound.
  int16_t r = archive.Get_Contents(path);
  if (r == kArchiveUnknownType) {
    *code = CliContext::Fail(kExitFound, arg + ": not a ZIP, GZIP or TAR archive");
    return false;
  }
  if (r != kArchiveOk) {
    *code = CliContext::Fail(kExitFound, arg + ": the archive cannot be read (damaged or truncated)");
    return false;
  }
  return true;
}


}  // namespace

int RunArchive(CliContext& ctx, const CommandArgs& args) {
  // Only "list PATH" or "cat PATH INDEX" are accepted; any other word or argument count is a usage
  // error.
  const bool list = args.size() == 2 && args[0] == "list";
  const bool cat = args.size() == 3 && args[0] == "cat";
  if (!list && !cat) return CliContext::Fail(kExitUsage, UsageOf("archive"));
  StderrMessageSink messages;
  Bytes member;
  bool handed_over = false;
  // The reader gives unpacked member bytes to this callback; each call overwrites member, so cat
  // writes whatever came last.
  Cls_GetFileType archive(ArchiveEnvironment{&ctx.fa(), &messages,
                                             [&](const Bytes& data, int32_t, const std::string&, const std::string&) {
                                               member = data;
                                               handed_over = true;
                                             }});
  int64_t index = 0;
  // The index is checked before the archive is opened, so a non-numeric index fails without
  // reading the file.
  if (cat && !ParseDecimal(args[2], INT32_MAX, &index)) {
    return CliContext::Fail(kExitUsage, "the member index must be a number from 1 to the member count");
  }
  int code = kExitOk;
  if (!OpenArchive(ctx, archive, args[1], &code)) return code;
  const int32_t count = archive.FileCount();
  if (list) {
    std::string out;
    for (int32_t i = 1; i <= count; ++i) {
      char crc[16];
      // The CRC is printed as eight lowercase hex digits with leading zeros, e.g. 0x1a2b becomes
      // 00001a2b.
      std::snprintf(crc, sizeof(crc), "%08x", archive.CRC32(i));
      // One tab-separated row per member: index, method, packed size, unpacked size, CRC, folder
      // flag, encrypted flag, name.
      out += std::to_string(i) + "\t" + archive.Method(i) + "\t" + std::to_string(archive.Compressed_Size(i)) + "\t" +
             std::to_string(archive.UnCompressed_Size(i)) + "\t" + crc + "\t" + (archive.IsDir(i) ? "1" : "0") + "\t" +
             (archive.Encrypted(i) ? "1" : "0") + "\t" + archive.FileName(i) + "\n";
    }
    std::cout << out;
    return kExitOk;
  }
  if (index < 1 || index > count) {
    return CliContext::Fail(kExitUsage, "member " + args[2] + " does not exist (the archive has " +
                                            std::to_string(count) + ")");
  }
  // Slot 0 is unused so member numbers index directly: 3 members and index 2 give {false, false,
  // true, false}.
  std::vector<bool> flags(static_cast<size_t>(count) + 1, false);
  flags[static_cast<size_t>(index)] = true;
  archive.state().report_path = ctx.MachinePath(args[1]);
  // An empty destination is passed; the bytes come back through the callback instead.
  const int16_t r = archive.UnPack(flags, "");
  // Bytes that were handed over are written even when UnPack then reports a failure.
  if (handed_over && !member.empty()) std::fwrite(member.data(), 1, member.size(), stdout);
  if (r != kArchiveOk) return CliContext::Fail(kExitFound, args[1] + ": member " + args[2] + " cannot be unpacked");
  return kExitOk;
}

int RunInflate(CliContext& ctx, const CommandArgs& args) {
  bool deflate64 = false;
  std::vector<std::string> rest;
  // --deflate64 may stand anywhere; the other three arguments are SIZE, the input file and the
  // output file, in that order.
  for (const std::string& a : args) {
    if (a == "--deflate64") deflate64 = true;
    else rest.push_back(a);
  }
  int64_t size = 0;
  if (rest.size() != 3 || !ParseDecimal(rest[0], INT32_MAX, &size)) {
    return CliContext::Fail(kExitUsage, UsageOf("inflate"));
  }
  std::string in, out = ctx.MachinePath(rest[2]);
  if (!ctx.RequireFile(rest[1], &in)) return kExitUsage;
  if (out.empty()) return CliContext::Fail(kExitUsage, rest[2] + ": not a path on this machine");
  Bytes data;
  if (!ReadFileBytes(ctx.fa(), in, &data, INT32_MAX)) return CliContext::Fail(kExitUsage, rest[1] + ": cannot be read");
  StderrMessageSink messages;
  InflateResult r = Inflate(data, static_cast<int32_t>(size - 1), deflate64, &messages);
  std::cout << r.code << "\n";
  // The output file is written before the failure check, so a failed stream still leaves what was
  // decoded, and the result code is already on stdout.
  if (!ReplaceFileText(ctx.fa(), out, ToText(data))) return CliContext::Fail(kExitUsage, rest[2] + ": cannot be written");
  static const char* const kWhy[] = {"", "the stream needs bits past the end of the input",
                                     "the stream gives more than SIZE bytes",
                                     "a distance reaches before the first byte", "a symbol outside the tables"};
  // kWhy is indexed by the numeric value of r.failure; entry 0 is empty for no failure.
  if (r.failed()) return CliContext::Fail(kExitFound, kWhy[static_cast<int>(r.failure)]);
  return kExitOk;
}

}  // namespace zefo
