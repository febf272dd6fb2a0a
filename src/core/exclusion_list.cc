/*
 * Reads and writes Exclusions.txt in the app folder and turns its items into Exclusions. Items are
 * stored as they were written. When the items are added, TidyExclusionItem decides whether each
 * one is an extension, a host path or a machine path. AddExclusionItems maps machine paths to host
 * paths through the file system and drops items that are none of these.
 */
#include "core/exclusion_list.h"

#include <cctype>

#include "core/command_line.h"
#include "core/file_helpers.h"
#include "platform/machine_path.h"

namespace zefo {

std::string ExclusionListPath(const std::string& app_folder) { return JoinMachinePath(app_folder, "Exclusions.txt"); }

std::vector<std::string> ReadExclusionItems(FileAccess& fa, const std::string& app_folder) {
  std::vector<std::string> items;
  // The text is split at '\n' and a trailing '\r' is dropped, so a file with CRLF line ends reads
  // the same.
  for (std::string line : SplitPieces(ReadFileText(fa, ExclusionListPath(app_folder)), '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) items.push_back(line);
  }
  return items;
}

bool WriteExclusionItems(FileAccess& fa, const std::string& app_folder, const std::vector<std::string>& items) {
  std::string text;
  // Every item ends with "\n", the last one included.
  for (const std::string& item : items) text += item + "\n";
  return ReplaceFileText(fa, ExclusionListPath(app_folder), text);
}

std::string TidyExclusionItem(const std::string& item) {
  if (item.size() > 2 && item.compare(0, 2, "*.") == 0) {
    const std::string ext = item.substr(2);
    // An extension is refused when it holds a separator, a wildcard or a colon, or is only blanks;
    // for example "*./x" gives empty.
    const bool plain = ext.find_first_of("/\\*?:") == std::string::npos && ext.find_first_not_of(' ') != std::string::npos;
    return plain ? item : std::string();
  }
  if (!item.empty() && item[0] == '/') return NormalizeAbsolutePath(item);
  ParsedMachinePath parsed;
  // The check needs a letter, a colon and a backslash, so "C:" alone and "C:/x" are refused before
  // ParseMachinePath runs.
  if (item.size() >= 3 && std::isalpha(static_cast<unsigned char>(item[0])) && item[1] == ':' && item[2] == '\\' &&
      ParseMachinePath(item, &parsed)) {
    return FormatMachinePath(parsed);
  }
  return std::string();
}

void AddExclusionItems(FileSystem& fs, const std::vector<std::string>& items, Exclusions* into) {
  for (const std::string& item : items) {
    const std::string tidy = TidyExclusionItem(item);
    if (tidy.empty()) continue;
    if (tidy[0] == '/' || tidy[0] == '*') {
      into->Add(tidy);
    } else {
      // A machine path that the file system cannot map is dropped without a message.
      const std::string host = fs.ToHostPath(tidy);
      if (!host.empty()) into->Add(host);
    }
  }
}

}  // namespace zefo
