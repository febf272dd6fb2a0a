// Pure string rules for machine paths ("C:\dir\a.exe"): parsing, joining, letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zefo {

// A machine path cut into its drive letter (upper case) and its components.
struct ParsedMachinePath {
  char drive = 0;                       // 'A'..'Z'
  std::vector<std::string> components;  // without empty, "." and ".." pieces
};

// Accepts "C:", "C:\", "C:\a\b", forward slashes, and the "\\?\" and "\\.\" prefixes.
// ".." removes the previous component (never above the root). False for anything else.
bool ParseMachinePath(std::string_view path, ParsedMachinePath* out);

// "C:\a\b" from a parsed path; the root is "C:\".
std::string FormatMachinePath(const ParsedMachinePath& path);

// Joins a folder and a name with exactly one backslash between them.
std::string JoinMachinePath(std::string_view folder, std::string_view name);

// The location URL of a machine path as the Windows shell writes it: "file:///", the path
// with "/" for "\", "%" written "%25" and a blank "%20"; other characters as they are.
std::string ShellLocationUrl(std::string_view machine_path);

// ASCII letter-case helpers (the system's texts are 8-bit; only ASCII letters fold).
char AsciiUpper(char c);
std::string AsciiUpper(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace zefo
