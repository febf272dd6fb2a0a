/*
 * Keeps a whole fake file system as one map from upper-cased formatted paths to nodes, so lookups
 * ignore letter case while each node keeps the path as first written. Every public call takes one
 * recursive mutex, which lets ShortPath and ListForWalk call ListFolder while holding it. FakeFile
 * shares that mutex and its node's byte buffer, so writes through an open file show up in GetFile.
 * Paths become keys only on an existing drive, and many operations first ask the fail hook whether
 * to fail.
 */
#include "platform/fake/fake_file_system.h"

#include "platform/machine_path.h"
#include "platform/short_name.h"

namespace zefo {
namespace {

class FakeFile : public File {
 public:
  FakeFile(std::shared_ptr<std::string> data, std::recursive_mutex* mu, FakeFileSystem* fs, std::string path,
           uint64_t number)
      : data_(std::move(data)), mu_(mu), fs_(fs), path_(std::move(path)), number_(number) {
    // Snapshots the identity at open, so IdentityWhenOpened keeps the size at open while Identity
    // reports the current size.
    Identity(&opened_);
  }
  bool IdentityWhenOpened(FileIdentity* out) override {
    *out = opened_;
    return true;
  }
  bool Identity(FileIdentity* out) override {
    std::lock_guard<std::recursive_mutex> l(*mu_);
    *out = FileIdentity{};
    out->device = 1;
    out->inode = number_;
    out->size = static_cast<int64_t>(data_->size());
    return true;
  }
  int64_t Size() override {
    std::lock_guard<std::recursive_mutex> l(*mu_);
    return static_cast<int64_t>(data_->size());
  }
  int64_t ReadAt(int64_t offset, void* buf, int64_t n) override {
    std::lock_guard<std::recursive_mutex> l(*mu_);
    if (offset < 0 || n < 0) return -1;
    // Reading at or past the end gives 0; with size 10, offset 8 and n 5, k is 2 bytes.
    if (offset >= static_cast<int64_t>(data_->size())) return 0;
    int64_t k = std::min<int64_t>(n, static_cast<int64_t>(data_->size()) - offset);
    data_->copy(static_cast<char*>(buf), static_cast<size_t>(k), static_cast<size_t>(offset));
    return k;
  }
  int64_t WriteAt(int64_t offset, const void* buf, int64_t n) override {
    // The hook is asked before the mutex is taken.
    if (fs_->fail_hook && fs_->fail_hook("write", path_)) return -1;
    std::lock_guard<std::recursive_mutex> l(*mu_);
    if (offset < 0 || n < 0) return -1;
    // Writing past the end grows the buffer with zero bytes: size 4, offset 6 and n 2 gives size 8
    // with bytes 4 and 5 zero.
    if (static_cast<int64_t>(data_->size()) < offset + n) data_->resize(static_cast<size_t>(offset + n));
    data_->replace(static_cast<size_t>(offset), static_cast<size_t>(n), static_cast<const char*>(buf),
                   static_cast<size_t>(n));
    return n;
  }
  bool Truncate(int64_t size) override {
    std::lock_guard<std::recursive_mutex> l(*mu_);
    // resize cuts the bytes, or grows them with zero bytes.
    data_->resize(static_cast<size_t>(size));
    return true;
  }
  // Sync fails only when the hook says so.
  bool Sync() override { return !(fs_->fail_hook && fs_->fail_hook("sync", path_)); }

 private:
  std::shared_ptr<std::string> data_;
  std::recursive_mutex* mu_;
  FakeFileSystem* fs_;
  std::string path_;
  uint64_t number_;
  FileIdentity opened_;
};

}  // namespace

FakeFileSystem::FakeFileSystem() {
  AddDrive('C', DriveType::kFixed);
  for (SpecialFolderId id : {SpecialFolderId::kPersonal, SpecialFolderId::kWindows, SpecialFolderId::kSystem,
                             SpecialFolderId::kProgramFiles, SpecialFolderId::kStartup,
                             SpecialFolderId::kCommonStartup, SpecialFolderId::kDesktop, SpecialFolderId::kDownloads}) {
    // The special folders and their missing parents are created, so tests can use them at once.
    PutFolder(SpecialFolder(id));
  }
}

bool FakeFileSystem::Fails(const std::string& op, const std::string& path) {
  return fail_hook && fail_hook(op, path);
}

std::string FakeFileSystem::Key(const std::string& path) const {
  ParsedMachinePath p;
  // Gives an empty key for an unparsable path or a drive not added; otherwise the formatted path
  // upper-cased.
  if (!ParseMachinePath(path, &p) || !drives_.count(p.drive)) return std::string();
  return AsciiUpper(FormatMachinePath(p));
}

std::string FakeFileSystem::ParentKey(const std::string& key) const {
  size_t slash = key.rfind('\\');
  // Keys start with a drive root such as "C:\", so a last backslash at index 2 means the parent is
  // the root: "C:\A\B" gives "C:\A", "C:\A" gives "C:\", and the root itself gives an empty key.
  if (slash == 2 && key.size() == 3) return std::string();
  return slash == 2 ? key.substr(0, 3) : key.substr(0, slash);
}

void FakeFileSystem::AddDrive(char letter, DriveType type) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  letter = AsciiUpper(letter);
  drives_[letter] = type;
  std::string root = std::string(1, letter) + ":\\";
  // Folder nodes hold no byte buffer; code that reads data first checks that a node is a file.
  nodes_[root] = Node{root, true, attr::kDirectory, nullptr};
}

void FakeFileSystem::RemoveDrive(char letter) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  letter = AsciiUpper(letter);
  drives_.erase(letter);
  std::string prefix = std::string(1, letter) + ":";
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    // Keys are upper case, so comparing the first two characters with the upper-cased letter and
    // colon finds every node on that drive.
    it = it->first.compare(0, 2, prefix) == 0 ? nodes_.erase(it) : std::next(it);
  }
}

void FakeFileSystem::PutFolderLocked(const std::string& path) {
  ParsedMachinePath p;
  if (!ParseMachinePath(path, &p)) return;
  // Walks the path's prefixes one component at a time; nodes already present at any prefix are
  // kept as they are.
  ParsedMachinePath step{p.drive, {}};
  for (const std::string& c : p.components) {
    step.components.push_back(c);
    std::string shown = FormatMachinePath(step);
    std::string key = AsciiUpper(shown);
    if (!nodes_.count(key)) nodes_[key] = Node{shown, true, attr::kDirectory, nullptr};
  }
}

void FakeFileSystem::PutFolder(const std::string& path) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  PutFolderLocked(path);
}

void FakeFileSystem::PutFile(const std::string& path, const std::string& bytes, uint32_t attributes) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  ParsedMachinePath p;
  if (!ParseMachinePath(path, &p) || p.components.empty()) return;
  std::string shown = FormatMachinePath(p);
  // The parent is the root (three characters, keeping the backslash) when the last backslash is at
  // index 2, else everything before it: "C:\a\b.txt" gives "C:\a" and "C:\b.txt" gives "C:\".
  PutFolderLocked(shown.substr(0, shown.rfind('\\') == 2 ? 3 : shown.rfind('\\')));
  Node n{shown, false, attributes, std::make_shared<std::string>(bytes)};
  // Replacing a node gives it a fresh buffer and number 0, so it gets a new inode number the next
  // time one is asked for.
  nodes_[AsciiUpper(shown)] = n;
}

bool FakeFileSystem::GetFile(const std::string& path, std::string* bytes) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  auto it = nodes_.find(Key(path));
  if (it == nodes_.end() || it->second.folder) return false;
  *bytes = *it->second.data;
  return true;
}

Status FakeFileSystem::OpenFile(const std::string& path, Access access, Disposition disposition,
                                std::unique_ptr<File>* result) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  if (Fails("open", path)) return Status::IoError(path + ": injected failure");
  std::string key = Key(path);
  if (key.empty()) return Status::Error(Status::Code::kInvalidPath, path + ": not a path on an existing drive");
  auto it = nodes_.find(key);
  if (it != nodes_.end()) {
    // Refusing kCreateNew on an existing node comes before the folder and read-only checks.
    if (disposition == Disposition::kCreateNew) return Status::Error(Status::Code::kAlreadyExists, path);
    if (it->second.folder) return Status::Error(Status::Code::kIsAFolder, path + ": is a folder");
    // Any access other than kRead is refused on a read-only file.
    if (access != Access::kRead && (it->second.attributes & attr::kReadOnly)) {
      return Status::Error(Status::Code::kAccessDenied, path + ": the file is read-only");
    }
  } else {
    // A missing file is created for every disposition but kOpenExisting, and only when its parent
    // is an existing folder.
    if (disposition == Disposition::kOpenExisting) return Status::NotFound(path + ": not found");
    auto parent = nodes_.find(ParentKey(key));
    if (parent == nodes_.end() || !parent->second.folder) return Status::NotFound(path + ": folder not found");
    ParsedMachinePath p;
    ParseMachinePath(path, &p);
    // A new node gets kArchive, and the Node default makes it a fresh empty buffer.
    it = nodes_.emplace(key, Node{FormatMachinePath(p), false, attr::kArchive}).first;
  }
  *result = std::make_unique<FakeFile>(it->second.data, &mu_, this, path, NumberOf(it->second));
  return Status::Ok();
}

bool FakeFileSystem::ListFolder(const std::string& path, std::vector<FindData>* entries, Listing) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  // Cleared before the hook, so a failure leaves the list empty.
  entries->clear();
  if (Fails("list", path)) return false;
  std::string key = Key(path);
  auto it = nodes_.find(key);
  if (it == nodes_.end() || !it->second.folder) return false;
  // The root key already ends with a backslash.
  std::string prefix = key.size() == 3 ? key : key + "\\";
  // Keys are sorted, so everything under the folder follows the prefix in one run; upper_bound
  // also skips the root key itself when the prefix is the root.
  for (auto c = nodes_.upper_bound(prefix); c != nodes_.end() && c->first.compare(0, prefix.size(), prefix) == 0; ++c) {
    // A further backslash means a deeper descendant, not a direct child.
    if (c->first.find('\\', prefix.size()) != std::string::npos) continue;
    const Node& n = c->second;
    std::string name = n.path.substr(n.path.rfind('\\') + 1);
    // Folders report kDirectory plus their stored bits and size 0; a file with no attributes
    // reports kNormal.
    entries->push_back({name, n.folder ? attr::kDirectory | n.attributes : (n.attributes ? n.attributes : attr::kNormal),
                        n.folder ? 0 : static_cast<int64_t>(n.data->size()), false, {}});
  }
  return true;
}

// This is only called for file nodes, since folder nodes hold no buffer.
FileIdentity FakeFileSystem::IdentityOf(Node& n) {
  FileIdentity id;
  id.device = 1;
  id.inode = NumberOf(n);
  id.size = static_cast<int64_t>(n.data->size());
  return id;
}

bool FakeFileSystem::Identify(const std::string& path, FileIdentity* out) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  auto it = nodes_.find(Key(path));
  if (it == nodes_.end() || it->second.folder) return false;
  *out = IdentityOf(it->second);
  return true;
}

Status FakeFileSystem::ListForWalk(const std::string& path, std::vector<FindData>* entries, bool identities) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  entries->clear();
  auto it = nodes_.find(Key(path));
  if (it == nodes_.end() || !it->second.folder) return Status::NotFound(path + ": not found");
  // A missing folder is NotFound before the hook is asked.
  if (Fails("list", path)) return Status::Error(Status::Code::kAccessDenied, path + ": injected failure");
  // The fake ignores the listing detail.
  ListFolder(path, entries, Listing::kKinds);
  for (FindData& e : *entries) {
    // Folders and calls with identities off are left unidentified.
    if (!identities || (e.attributes & attr::kDirectory)) continue;
    auto node = nodes_.find(Key(JoinMachinePath(path, e.name)));
    if (node == nodes_.end()) continue;
    e.identified = true;
    e.identity = IdentityOf(node->second);
  }
  return Status::Ok();
}

uint32_t FakeFileSystem::GetAttributes(const std::string& path) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  auto it = nodes_.find(Key(path));
  if (it == nodes_.end()) return attr::kInvalid;
  uint32_t a = it->second.attributes | (it->second.folder ? attr::kDirectory : 0);
  // No bits at all is shown as kNormal, and a missing path gives kInvalid.
  return a ? a : attr::kNormal;
}

bool FakeFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  if (Fails("setattr", path)) return false;
  auto it = nodes_.find(Key(path));
  if (it == nodes_.end()) return false;
  // Only kStorable bits are kept, and folders always keep kDirectory.
  it->second.attributes = (attributes & attr::kStorable) | (it->second.folder ? attr::kDirectory : 0);
  return true;
}

bool FakeFileSystem::DeleteFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  if (Fails("delete", path)) return false;
  auto it = nodes_.find(Key(path));
  // Folders are refused here and go through RemoveFolder; read-only files cannot be deleted.
  if (it == nodes_.end() || it->second.folder || (it->second.attributes & attr::kReadOnly)) return false;
  nodes_.erase(it);
  return true;
}

bool FakeFileSystem::CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  if (Fails("copy", from) || Fails("copy", to)) return false;
  auto src = nodes_.find(Key(from));
  std::string dkey = Key(to);
  if (src == nodes_.end() || src->second.folder || dkey.empty()) return false;
  auto dst = nodes_.find(dkey);
  // An existing destination blocks the copy when fail_if_exists is set, when it is a folder, or
  // when it is read-only.
  if (dst != nodes_.end() && (fail_if_exists || dst->second.folder || (dst->second.attributes & attr::kReadOnly))) {
    return false;
  }
  auto parent = nodes_.find(ParentKey(dkey));
  if (parent == nodes_.end() || !parent->second.folder) return false;
  ParsedMachinePath p;
  ParseMachinePath(to, &p);
  // An overwritten destination keeps its stored spelling; the copy gets its own buffer and the
  // source's attributes, and number 0 makes it a new inode.
  std::string shown = dst != nodes_.end() ? dst->second.path : FormatMachinePath(p);
  nodes_[dkey] = Node{shown, false, src->second.attributes, std::make_shared<std::string>(*src->second.data)};
  return true;
}

bool FakeFileSystem::MoveFile(const std::string& from, const std::string& to) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  if (Fails("move", from) || Fails("move", to)) return false;
  std::string skey = Key(from), dkey = Key(to);
  auto src = nodes_.find(skey);
  if (src == nodes_.end() || src->second.folder || dkey.empty()) return false;
  auto dst = nodes_.find(dkey);
  // An existing file at the destination is replaced.
  if (dst != nodes_.end() && dst->second.folder) return false;
  auto parent = nodes_.find(ParentKey(dkey));
  if (parent == nodes_.end() || !parent->second.folder) return false;
  // The copied node keeps its number and buffer, so the identity and any open files go with it.
  Node n = src->second;
  ParsedMachinePath p;
  ParseMachinePath(to, &p);
  n.path = FormatMachinePath(p);
  // Erasing before inserting lets a move that only changes letter case keep the node with the new
  // spelling.
  nodes_.erase(skey);
  nodes_[dkey] = n;
  return true;
}

bool FakeFileSystem::CreateFolder(const std::string& path) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  if (Fails("mkdir", path)) return false;
  std::string key = Key(path);
  // Fails on any existing node; missing parents are not created.
  if (key.empty() || nodes_.count(key)) return false;
  auto parent = nodes_.find(ParentKey(key));
  if (parent == nodes_.end() || !parent->second.folder) return false;
  ParsedMachinePath p;
  ParseMachinePath(path, &p);
  nodes_[key] = Node{FormatMachinePath(p), true, attr::kDirectory, nullptr};
  return true;
}

bool FakeFileSystem::RemoveFolder(const std::string& path) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  std::string key = Key(path);
  auto it = nodes_.find(key);
  // A drive root (a three-character key) is never removed.
  if (it == nodes_.end() || !it->second.folder || key.size() == 3) return false;
  auto next = std::next(it);
  if (next != nodes_.end() && next->first.compare(0, key.size() + 1, key + "\\") == 0) return false;
  nodes_.erase(it);
  return true;
}

uint32_t FakeFileSystem::LogicalDrives() {
  std::lock_guard<std::recursive_mutex> l(mu_);
  uint32_t mask = 0;
  // Bit 0 is A, so drive C alone gives mask 4.
  for (auto& [letter, type] : drives_) mask |= 1u << (letter - 'A');
  return mask;
}

DriveType FakeFileSystem::GetDriveType(const std::string& root) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  ParsedMachinePath p;
  // Only a bare root path names a drive.
  if (!ParseMachinePath(root, &p) || !p.components.empty()) return DriveType::kNoRootDir;
  auto it = drives_.find(p.drive);
  return it == drives_.end() ? DriveType::kNoRootDir : it->second;
}

// Fixed paths, which the constructor creates on C:.
std::string FakeFileSystem::SpecialFolder(SpecialFolderId id) {
  switch (id) {
    case SpecialFolderId::kPersonal: return "C:\\users\\tester\\Documents";
    case SpecialFolderId::kWindows: return "C:\\windows";
    case SpecialFolderId::kSystem: return "C:\\windows\\system32";
    case SpecialFolderId::kProgramFiles: return "C:\\Program Files";
    case SpecialFolderId::kStartup:
      return "C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    case SpecialFolderId::kCommonStartup: return "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp";
    case SpecialFolderId::kDesktop: return "C:\\users\\tester\\Desktop";
    case SpecialFolderId::kDownloads: return "C:\\users\\tester\\Downloads";
  }
  // An id not listed above gives an empty path.
  return std::string();
}

std::string FakeFileSystem::ShortPath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  auto it = nodes_.find(Key(path));
  if (it == nodes_.end()) return std::string();
  ParsedMachinePath p;
  // Starts from the node's stored spelling; each component is replaced by the short name
  // AssignShortNames gives it among the names listed in its parent folder.
  ParseMachinePath(it->second.path, &p);
  ParsedMachinePath out{p.drive, {}}, folder{p.drive, {}};
  for (const std::string& c : p.components) {
    std::vector<FindData> entries;
    ListFolder(FormatMachinePath(folder), &entries);
    std::vector<std::string> names;
    for (const FindData& e : entries) names.push_back(e.name);
    std::vector<std::string> shorts = AssignShortNames(names);
    for (size_t i = 0; i < names.size(); ++i) {
      // Names are compared exactly, so a component is only replaced when its letter case matches a
      // listed name.
      if (names[i] == c) out.components.push_back(shorts[i]);
    }
    folder.components.push_back(c);
  }
  return FormatMachinePath(out);
}

std::string FakeFileSystem::LongPath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> l(mu_);
  auto it = nodes_.find(Key(path));
  return it == nodes_.end() ? std::string() : it->second.path;
}

// The fake's host and machine paths are the same strings.
std::string FakeFileSystem::ToMachinePath(const std::string& host_path) { return host_path; }
std::string FakeFileSystem::ToHostPath(const std::string& machine_path) { return machine_path; }

}  // namespace zefo
