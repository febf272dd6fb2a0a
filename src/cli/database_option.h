// The signature set a command scans with: "--database=PATH" (a file or a folder, repeatable)
// replaces the default set (the AppFolder's VirDb and freshclam's folder).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "knowledge/yara/yara_rule_set.h"

namespace zefo {

struct DatabasePaths {
  std::vector<std::string> paths;  // host paths, in the order given
  bool given() const { return !paths.empty(); }
};

// Takes arg when it is "--database=PATH" (a host or machine path) and returns true; *error is
// set when PATH is empty.
bool TakeDatabaseOption(CliContext& ctx, const std::string& arg, DatabasePaths* out, std::string* error);

// The folders and files of the set: those given, else the default set.
std::vector<std::string> DatabaseSetPaths(CliContext& ctx, const DatabasePaths& given);

// Loads the set's YARA rules (none: *out null), compiled rules kept in the user's cache. When
// they do not load, prints each error ("zefo-cli: FILE:LINE: why") and returns false.
bool LoadYaraRules(CliContext& ctx, const DatabasePaths& given, std::shared_ptr<const YaraRuleSet>* out);

}  // namespace zefo
