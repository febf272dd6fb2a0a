// fingerprint, he3 and xor: the codecs over files.
#include <iostream>

#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "core/file_helpers.h"
#include "core/xor_codec.h"
#include "signatures/fingerprint.h"
#include "signatures/he3_file.h"

namespace zefo {

int RunFingerprint(CliContext& ctx, const CommandArgs& args) {
  if (args.empty()) return CliContext::Fail(kExitUsage, UsageOf("fingerprint"));
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    std::string path;
    // Every argument is checked before any file is read, so one bad path fails with no output at
    // all.
    if (!ctx.RequireFile(arg, &path)) return kExitUsage;
    paths.push_back(path);
  }
  std::string out;
  for (size_t i = 0; i < paths.size(); ++i) {
    int32_t h = OpenFileForRead(ctx.fa(), paths[i]);
    // Both fingerprints are taken through the same open handle; each row ends with the argument as
    // typed, not the machine path.
    out += SampleFingerprint(ctx.fa(), h) + "\t" + PowerSumFingerprint(ctx.fa(), h) + "\t" + args[i] + "\n";
    CloseFile(ctx.fa(), h);
  }
  // All rows are printed together only after every file has been fingerprinted.
  std::cout << out;
  return kExitOk;
}

int RunHe3(CliContext& ctx, const CommandArgs& args) {
  if (args.size() != 3 || (args[0] != "encode" && args[0] != "decode")) {
    return CliContext::Fail(kExitUsage, UsageOf("he3"));
  }
  std::string in, out = ctx.MachinePath(args[2]);
  if (!ctx.RequireFile(args[1], &in)) return kExitUsage;
  if (out.empty()) return CliContext::Fail(kExitUsage, args[2] + ": not a path on this machine");
  // The first word picks encode or decode; a rejected file prints the reported source and message
  // on stderr and exits with kExitFound.
  He3Status s = args[0] == "encode" ? EncodeFile(ctx.fa(), in, out) : DecodeFile(ctx.fa(), in, out);
  if (s.rejected()) {
    std::cerr << s.source << ": " << s.message << std::endl;
    return kExitFound;
  }
  return kExitOk;
}

int RunXor(CliContext& ctx, const CommandArgs& args) {
  std::string key = kFileFormatXorKey;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    // --key= may appear anywhere and the last one wins; a bare "--key=" gives an empty key, which
    // is rejected below.
    if (a.rfind("--key=", 0) == 0) key = a.substr(6);
    else files.push_back(a);
  }
  if (files.size() != 2) return CliContext::Fail(kExitUsage, UsageOf("xor"));
  if (key.empty()) return CliContext::Fail(kExitUsage, "the key is empty: there is no key to transform with");
  std::string in, out = ctx.MachinePath(files[1]);
  if (!ctx.RequireFile(files[0], &in)) return kExitUsage;
  if (out.empty()) return CliContext::Fail(kExitUsage, files[1] + ": not a path on this machine");
  Bytes data;
  // The whole input is read into memory, up to INT32_MAX bytes, before the transform.
  if (!ReadFileBytes(ctx.fa(), in, &data, INT32_MAX)) return CliContext::Fail(kExitUsage, files[0] + ": cannot be read");
  SimpleXor codec;
  codec.EncryptByte(data, key);
  if (!ReplaceFileText(ctx.fa(), out, ToText(data))) return CliContext::Fail(kExitUsage, files[1] + ": cannot be written");
  return kExitOk;
}

}  // namespace zefo
