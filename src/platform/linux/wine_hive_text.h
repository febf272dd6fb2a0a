// The lines of Wine's registry text format, one at a time: key headers ("[A\\B] seconds" and
// "#time="), value lines ("@=..." or "\"name\"=..." with "str(N):", "dword:", "hex(N):" data
// folded at 76 columns), and the escapes of their quoted texts. Written the way Wine writes
// them; read as Wine reads them. Pure functions of their input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace zefo {

using HivePath = std::vector<std::u16string>;  // key path elements below the hive's base

// Key times: 100 ns units since 1601; headers give seconds since 1970.
constexpr uint64_t kHiveTicksPerSecond = 10000000;
constexpr uint64_t kHiveTicks1601To1970 = 116444736000000000ull;

// A header line without its line feed -> the key's path; false when the line is no header.
bool ParseHiveHeader(std::string_view line, HivePath* path);
// A value line (its continuation lines joined, no final line feed) -> name (empty for the
// default value) and value; false when it is no value line Wine would read.
bool ParseHiveValueLine(std::string_view line, std::u16string* name, RegistryValue* value);

// The header and "#time=" lines of a key changed at ticks.
std::string HiveHeaderLines(const HivePath& path, uint64_t ticks);
// The value's line(s) with the final line feed.
std::string HiveValueLine(const std::u16string& name, const RegistryValue& v);

// Text escaping as the format writes it; quote_a and quote_b are escaped besides "\".
std::string EscapeHiveText(const std::u16string& text, char quote_a, char quote_b);
// Reads escaped text from s up to an unescaped end character; *used gets the characters
// read, the end character excluded; false when the end character never comes.
bool UnescapeHiveText(std::string_view s, char end, std::u16string* out, size_t* used);

}  // namespace zefo
