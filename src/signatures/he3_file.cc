/*
 * Wraps the in-memory HE3 encoder and decoder for whole files. The source is read entire, coded in
 * place and written over the destination. Failures name the operation in their source text.
 */
#include "signatures/he3_file.h"

#include "core/file_helpers.h"

namespace zefo {
namespace {

He3Status Fail(const char* source, std::string message) {
  return He3Status{He3Status::Result::kRejected, source, std::move(message)};
}

He3Status Run(FileAccess& fa, const std::string& source, const std::string& destination, bool encode) {
  const char* where = encode ? "clsHuffman.EncodeFile()" : "clsHuffman.DecodeFile()";
  Bytes data;
  // Any read failure is reported as a missing source.
  if (!ReadFileBytes(fa, source, &data, INT32_MAX)) return Fail(where, "Source file does not exist");
  He3Status status;
  if (encode) {
    EncodeByte(data, data.size());
  } else {
    status = DecodeByte(data, data.size());
    // A rejected decode returns before the destination is touched; any other decode status is
    // returned after the write.
    if (status.rejected()) return status;
    if (FileExists(*fa.fs(), destination)) ClearAttributes(*fa.fs(), destination);
  }
  if (!ReplaceFileText(fa, destination, ToText(data))) return Fail(where, "Cannot write " + destination);
  return status;
}

}  // namespace

He3Status EncodeFile(FileAccess& fa, const std::string& source, const std::string& destination) {
  return Run(fa, source, destination, true);
}

He3Status DecodeFile(FileAccess& fa, const std::string& source, const std::string& destination) {
  return Run(fa, source, destination, false);
}

}  // namespace zefo
