// Text rules on machine paths: names, extensions and path parts, exactly as the program
// has always cut them (plain character tests, no parsing of the file system).
#pragma once

#include <string>
#include <string_view>

namespace zefo {

// The text after the last "\"; the whole text when there is none.
std::string NamePart(std::string_view path);

// True when the last 3 characters of path (the whole path when shorter), upper-cased, occur
// anywhere in the upper-cased list: a plain substring test ("TML" matches ".html").
bool ExtensionInList(std::string_view path, std::string_view list);
// The same test with the last 4 characters.
bool Extension4InList(std::string_view path, std::string_view list);

// Part 1: the file name; part 2: the file name without extension; part 7: the first folder
// below the root. Other part numbers, and paths of no known kind, give empty text.
std::string PathPart(std::string_view path, int part);

// Drops the first character when it is a blank.
std::string TrimLeadingBlank(std::string_view text);

}  // namespace zefo
