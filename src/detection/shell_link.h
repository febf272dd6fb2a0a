// A reader of shortcut files (the Shell Link binary format): what the Windows Script Host's
// shortcut object answers for TargetPath and Arguments, and the parts it took them from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zefo {

struct ShellLink {
  bool valid = false;          // the header and class identifier are those of a shortcut
  uint32_t flags = 0;          // LinkFlags
  uint32_t file_attributes = 0;
  std::string id_list_path;    // the path the item ID list spells, when it spells one
  std::string local_base_path; // from the link information
  std::string path_suffix;
  std::string name, relative_path, working_dir, arguments, icon_location;
  std::string environment_target;  // from the environment-variables data block
  std::string target_path;     // TargetPath: link information, else item IDs, else environment block
};

// Parses the bytes of a shortcut file; every length is checked before it is read. Text in
// UTF-16 is converted to UTF-8.
ShellLink ParseShellLink(std::string_view bytes);

}  // namespace zefo
