/*
 * Reads "--database=" arguments into host paths and loads the chosen signature set's YARA rules.
 * TakeDatabaseOption adds one path per argument. DatabaseSetPaths falls back to the context's
 * default sources when no path was given, and LoadYaraRules loads that list and prints the
 * loader's warnings and errors to stderr.
 */
#include "cli/database_option.h"

#include <unistd.h>

#include <iostream>

#include "knowledge/yara/database_sources.h"
#include "platform/machine_path.h"

namespace zefo {

bool TakeDatabaseOption(CliContext& ctx, const std::string& arg, DatabasePaths* out, std::string* error) {
  static const std::string kOption = "--database=";
  // Checking with rfind at position 0 is a prefix test. Returning false for any other argument
  // lets the caller try its own parsing on that argument.
  if (arg.rfind(kOption, 0) != 0) return false;
  const std::string path = arg.substr(kOption.size());
  // An empty PATH still counts as taken (true), but out is left unchanged and only *error reports
  // the problem.
  if (path.empty()) {
    *error = "--database needs a file or a folder";
    return true;
  }
  ParsedMachinePath parsed;
  // A machine path is turned into a host path, and an absolute host path is kept as it is. A
  // relative path is joined to the current directory, or kept relative when getcwd fails, for
  // instance when the directory name does not fit in 4096 bytes.
  if (ParseMachinePath(path, &parsed)) {
    out->paths.push_back(ctx.fs().ToHostPath(FormatMachinePath(parsed)));
  } else if (path[0] == '/') {
    out->paths.push_back(path);
  } else {
    char cwd[4096];
    out->paths.push_back(getcwd(cwd, sizeof(cwd)) ? std::string(cwd) + "/" + path : path);
  }
  return true;
}

std::vector<std::string> DatabaseSetPaths(CliContext& ctx, const DatabasePaths& given) {
  return given.given() ? given.paths : ctx.DefaultSignatureSources();
}

bool LoadYaraRules(CliContext& ctx, const DatabasePaths& given, std::shared_ptr<const YaraRuleSet>* out) {
  YaraLoadOptions options;
  options.paths = DatabaseSetPaths(ctx, given);
  options.cache_folder = knowledge::UserCacheFolder();
  YaraLoadReport report;
  const bool ok = LoadYaraRuleSet(options, out, &report);
  for (const std::string& w : report.warnings) std::cerr << "zefo-cli: warning: " << w << "\n";
  for (const std::string& e : report.errors) std::cerr << "zefo-cli: " << e << "\n";
  std::cerr << std::flush;
  return ok;
}

}  // namespace zefo
