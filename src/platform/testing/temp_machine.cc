/*
 * Creates a unique prefix folder, fills it through EnsurePrefix and opens it as the
 * LinuxFileSystem that tests use. Put and Get read and write host files under drive_c directly,
 * bypassing that file system.
 */
#include "platform/testing/temp_machine.h"

#include "platform/linux/prefix.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zefo {

TempMachine::TempMachine() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zefo-machine-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so afterwards tmpl holds the created folder's path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  prefix_ = tmpl;
  // Shell folders of the machine's own: a test never reaches the user's real folders.
  const std::vector<ShellFolder> own = {{"Documents", ""}, {"Desktop", ""}, {"Downloads", ""},
                                        {"Music", ""},     {"Pictures", ""}, {"Videos", ""}};
  Status s = EnsurePrefix(prefix_, own);
  if (s.ok()) s = LinuxFileSystem::Open(prefix_, &fs_);
  if (!s.ok()) throw std::runtime_error(s.message());
}

TempMachine::~TempMachine() {
  std::error_code ec;
  // Read-only files and folders left by tests must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(prefix_ + "/drive_c", ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinks are skipped because setting permissions on them would follow them to their targets;
    // errors go to ec so the destructor never throws.
    if (!it->is_symlink()) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                        std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(prefix_, ec);
}

std::string TempMachine::Put(const std::string& relative, const std::string& bytes) {
  std::filesystem::path p = std::filesystem::path(drive_c()) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  // For example, "docs/a.txt" is written to drive_c/docs/a.txt and returned as "C:\docs\a.txt".
  std::string m = "C:\\" + relative;
  for (char& c : m) if (c == '/') c = '\\';
  return m;
}

std::string TempMachine::Get(const std::string& relative) const {
  std::ifstream in(std::filesystem::path(drive_c()) / relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zefo
