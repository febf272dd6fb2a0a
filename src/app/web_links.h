// The web addresses the main window opens: the product's site, its social page and its
// download page. They are settings of the program, read from AppFolder\Links.ini, lines
// "site=URL", "social=URL", "download=URL"; what the file does not give keeps its default.
// Only http and https addresses are taken, so that a changed file cannot make a link start
// a program or open a local file.
#pragma once

#include <string>

#include "core/file_access.h"

namespace zefo {

struct WebLinks {
  std::string site = "https://zefo-antivirus.example/";
  std::string social = "https://www.facebook.com/zefo.antivirus";
  std::string download = "https://zefo-antivirus.example/download";
};

// True for an absolute http:// or https:// address without blanks or control characters.
bool IsWebAddress(const std::string& url);

// Parses the file's text over the defaults.
WebLinks ParseWebLinks(const std::string& text);
WebLinks LoadWebLinks(FileAccess& fa, const std::string& app_folder);

}  // namespace zefo
