// The line parsers of ClamAV's text databases. Each takes one line (without its line
// break) and either adds what it holds to the builder, skips it (outside this engine's
// functionality level, an ignored name, a form this engine does not run: counted), or fails
// with the reason, which the loader reports with the file and line.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "knowledge/index_builder.h"

namespace zefo::knowledge {

constexpr int kEngineLevel = 216;

// What the lines of one database file go into.
struct LineContext {
  IndexBuilder* builder = nullptr;
  std::string_view suffix;  // ".UNOFFICIAL" or empty for a signed container's
  // Names dropped by .ign/.ign2: name alone, or name + ":" + MD5 of the whole line.
  const std::set<std::string>* ignored = nullptr;
  std::map<std::string, uint64_t>* counts = nullptr;   // loaded, by kind
  std::map<std::string, uint64_t>* skipped = nullptr;  // not loaded, by why
};

enum class LineKind { kFileHash, kSectionHash, kImportHash, kAllow, kBody, kLogical };

// Parses one line of a database of that kind. False: the line is malformed (why set).
bool ParseDatabaseLine(LineKind kind, std::string_view line, LineContext& ctx, std::string* why);

// An ignore-list line (.ign: "name" or "db:line:name"; .ign2: "name" or "name:md5"), added
// to *ignored. False when malformed.
bool ParseIgnoreLine(std::string_view line, bool legacy, std::set<std::string>* ignored, std::string* why);

// Whether the engine's level lies in a record's [min, max] given as texts (either may be
// absent: nullptr). False with why when a field is not a number.
bool LevelFields(const std::string_view* min, const std::string_view* max, bool* inside, std::string* why);

}  // namespace zefo::knowledge
