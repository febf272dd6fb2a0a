// exclude list | add ITEM | remove ITEM: the AppFolder's Exclusions.txt.
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "core/exclusion_list.h"

namespace zefo {
namespace {

// An item as kept: relative host paths are taken from the current folder.
std::string ItemOf(const std::string& arg) {
  // The text is kept as given when it starts with '/', starts with "*.", or is already accepted by
  // TidyExclusionItem; only text that passes none of these tests is taken as relative to the
  // current folder.
  std::string item = arg;
  if (!item.empty() && item[0] != '/' && item.compare(0, 2, "*.") != 0 && TidyExclusionItem(item).empty()) {
    char cwd[4096];
    // If getcwd fails, the item stays as typed and still goes through the final TidyExclusionItem
    // call below.
    if (getcwd(cwd, sizeof(cwd))) item = std::string(cwd) + "/" + item;
  }
  // An empty result means the item is neither a folder, a file nor *.EXT; RunExclude turns that
  // into a usage error.
  return TidyExclusionItem(item);
}

}  // namespace

int RunExclude(CliContext& ctx, const CommandArgs& args) {
  const std::string usage = UsageOf("exclude") + " (ITEM: a folder, a file or *.EXT)";
  // "list" must stand alone, and every other verb takes exactly one item, so "exclude list x" and
  // "exclude add" both end here; unknown verbs with one item get as far as the verb check further
  // down.
  if (args.empty() || (args[0] == "list" ? args.size() != 1 : args.size() != 2)) return CliContext::Fail(kExitUsage, usage);
  // The whole list is read once, so add and remove edit this vector and write it back entire.
  std::vector<std::string> items = ReadExclusionItems(ctx.fa(), ctx.app_folder());
  if (args[0] == "list") {
    for (const std::string& item : items) std::cout << item << "\n";
    if (items.empty()) std::cerr << "Nothing is excluded.\n";
    return kExitOk;
  }
  const std::string item = ItemOf(args[1]);
  if (item.empty()) return CliContext::Fail(kExitUsage, args[1] + ": not a folder, a file or *.EXT");
  // The search compares tidied text with the stored entries, so the same item given in two
  // spellings that tidy alike counts as one.
  const auto it = std::find(items.begin(), items.end(), item);
  if (args[0] == "add") {
    // Adding an item that is already listed succeeds without rewriting the file.
    if (it != items.end()) return kExitOk;
    items.push_back(item);
  } else if (args[0] == "remove") {
    if (it == items.end()) return CliContext::Fail(kExitFound, item + ": not in the exclusions");
    items.erase(it);
  } else {
    return CliContext::Fail(kExitUsage, usage);
  }
  // The edited list replaces the file as a whole; a failed write is reported with the path as the
  // user sees it.
  if (!WriteExclusionItems(ctx.fa(), ctx.app_folder(), items)) {
    return CliContext::Fail(kExitFound, "the exclusions cannot be written to " + ctx.Shown(ExclusionListPath(ctx.app_folder())));
  }
  return kExitOk;
}

}  // namespace zefo
