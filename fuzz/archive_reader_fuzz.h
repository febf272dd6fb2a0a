// Runs one archive reader over arbitrary bytes as a file: read the directory, answer every
// query, unpack every member one at a time, as the archive scan does.
#pragma once

#include <string>

#include "archive/archive_reader.h"
#include "platform/fake/fake_file_system.h"

namespace zefo {

template <typename Reader>
void FuzzReader(const uint8_t* data, size_t size, const char* path) {
  FakeFileSystem fs;
  fs.PutFile(path, std::string(reinterpret_cast<const char*>(data), size));
  FileAccess fa(&fs);
  ArchiveEnvironment env{&fa, nullptr, [](const Bytes& d, int32_t n, const std::string&, const std::string&) {
                           if (static_cast<size_t>(n) != d.size()) __builtin_trap();
                         }};
  env.max_member_bytes = 1 << 20;  // keeps memory bounded while fuzzing
  ArchiveState state;
  Reader reader(&env, &state);
  if (reader.Get_Contents(path) != kArchiveOk) return;
  const int32_t count = reader.FileCount() > 64 ? 64 : reader.FileCount();
  for (int32_t i = 0; i <= count + 1; ++i) {
    reader.FileName(i);
    reader.Method(i);
    reader.FileDateTime(i).ToText();
    reader.SystemMadeBy(i);
    reader.VersionNeeded(i);
  }
  for (int32_t i = 1; i <= count; ++i) {
    std::vector<bool> flags(static_cast<size_t>(reader.FileCount()) + 1, false);
    flags[static_cast<size_t>(i)] = true;
    if (reader.UnPack(flags, "") != kArchiveOk) break;
  }
}

}  // namespace zefo
