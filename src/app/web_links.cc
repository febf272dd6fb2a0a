/*
 * Reads Links.ini text line by line into WebLinks. A line only replaces a default when its key is
 * site, social or download and its value passes IsWebAddress; a later line for the same key
 * overwrites an earlier one.
 */
#include "app/web_links.h"

#include "core/command_line.h"
#include "core/file_helpers.h"

namespace zefo {

bool IsWebAddress(const std::string& url) {
  size_t rest;
  if (url.rfind("https://", 0) == 0) {
    rest = 8;
  } else if (url.rfind("http://", 0) == 0) {
    rest = 7;
  } else {
    return false;
  }
  if (url.size() == rest || url[rest] == '/') return false;  // a host is needed
  // The whole string is scanned, so any space, control character or DEL anywhere rejects it.
  for (unsigned char c : url) {
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

WebLinks ParseWebLinks(const std::string& text) {
  WebLinks links;
  for (std::string line : SplitPieces(text, '\n')) {
    // Removes the CR so that files with CRLF line endings give clean values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos) {
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (IsWebAddress(value)) {
        if (key == "site") links.site = value;
        else if (key == "social") links.social = value;
        else if (key == "download") links.download = value;
      }
    }
  }
  return links;
}

WebLinks LoadWebLinks(FileAccess& fa, const std::string& app_folder) {
  return ParseWebLinks(ReadFileText(fa, app_folder + "\\Links.ini"));
}

}  // namespace zefo
