/*
 * Tests LinuxFileSystem through a TempMachine, which makes a prefix with drive C and hands out the
 * file system under test as fs(). Each test lays out files on the host side, with m.Put or plain
 * POSIX calls such as mkfifo, symlink, bind and chmod, and then checks what the machine-path
 * methods report. The checks cover how paths map in both directions, which objects OpenFile
 * refuses, reads around LinuxFile's cached head, and case-insensitive and short-name lookups. They
 * also cover how listings type links and devices, DOS attributes, copy and move, and the
 * identities and errors of ListForWalk.
 */
#include "platform/linux/linux_file_system.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/linux/linux_file.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

// Returns the first entry with exactly this name, or nullptr, so a test can assert that a name is
// absent; callers that dereference the result assume the name is listed.
const FindData* Entry(const std::vector<FindData>& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const FindData& f) { return f.name == name; });
  return it == list.end() ? nullptr : &*it;
}

TEST(LinuxFileSystemTest, MapsDrivesBothWays) {
  TempMachine m;
  EXPECT_EQ(m.fs().ToHostPath("C:\\users"), m.drive_c() + "/users");
  // A lower-case drive letter resolves like an upper-case one, and Z: maps to the host root, so
  // "z:\tmp\x" becomes "/tmp/x".
  EXPECT_EQ(m.fs().ToHostPath("z:\\tmp\\x"), "/tmp/x");
  EXPECT_EQ(m.fs().ToMachinePath("/tmp/x"), "Z:\\tmp\\x");
  // The ".." is folded away before the host path is matched to a drive, so drive_c/dir/../a.exe
  // comes out as C:\a.exe.
  EXPECT_EQ(m.fs().ToMachinePath(m.drive_c() + "/dir/../a.exe"), "C:\\a.exe");
  EXPECT_EQ(m.fs().ToMachinePath(m.drive_c()), "C:\\");
  EXPECT_EQ(m.fs().ToMachinePath("/"), "Z:\\");
  // Bit n of LogicalDrives stands for letter 'A'+n: bit 2 is C and bit 25 is Z.
  EXPECT_TRUE(m.fs().LogicalDrives() & (1u << 2));
  EXPECT_TRUE(m.fs().LogicalDrives() & (1u << 25));
  // No drive Q exists, so ToHostPath gives an empty string rather than a path.
  EXPECT_EQ(m.fs().ToHostPath("Q:\\x"), "");
  EXPECT_EQ(m.fs().GetDriveType("Q:\\"), DriveType::kNoRootDir);
  EXPECT_NE(m.fs().GetDriveType("C:\\"), DriveType::kNoRootDir);
}

TEST(LinuxFileSystemTest, CreatesTheSpecialFolders) {
  TempMachine m;
  for (SpecialFolderId id : {SpecialFolderId::kPersonal, SpecialFolderId::kWindows, SpecialFolderId::kSystem,
                             SpecialFolderId::kProgramFiles, SpecialFolderId::kStartup,
                             SpecialFolderId::kCommonStartup, SpecialFolderId::kDesktop, SpecialFolderId::kDownloads}) {
    // Every special folder is expected on drive C and to exist as a folder, created when the
    // prefix was opened.
    std::string path = m.fs().SpecialFolder(id);
    EXPECT_EQ(path.substr(0, 3), "C:\\");
    EXPECT_TRUE(m.fs().GetAttributes(path) & attr::kDirectory) << path;
  }
}

TEST(LinuxFileSystemTest, OpensOnlyRegularFilesAndNeverBlocks) {
  TempMachine m;
  std::string file = m.Put("dir/File.TXT", "hello");
  // A blocking open of a FIFO for reading waits for a writer, so the check on the pipe below would
  // hang rather than fail if OpenFile opened it plainly.
  ASSERT_EQ(mkfifo((m.drive_c() + "/dir/pipe").c_str(), 0644), 0);
  std::unique_ptr<File> f;
  ASSERT_TRUE(m.fs().OpenFile(file, Access::kRead, Disposition::kOpenExisting, &f).ok());
  EXPECT_EQ(f->Size(), 5);
  char buf[8] = {};
  // Asking for 8 bytes at offset 1 of a 5-byte file gives a short count of 4, not an error.
  EXPECT_EQ(f->ReadAt(1, buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "ello");

  EXPECT_EQ(m.fs().OpenFile("C:\\dir\\pipe", Access::kRead, Disposition::kOpenExisting, &f).code(),
            Status::Code::kNotAFile);
  EXPECT_EQ(m.fs().OpenFile("C:\\dir", Access::kRead, Disposition::kOpenExisting, &f).code(),
            Status::Code::kIsAFolder);
  // Z:\dev\null is a character device and is refused like the pipe.
  EXPECT_EQ(m.fs().OpenFile("Z:\\dev\\null", Access::kRead, Disposition::kOpenExisting, &f).code(),
            Status::Code::kNotAFile);
  Status missing = m.fs().OpenFile("C:\\dir\\nothing", Access::kRead, Disposition::kOpenExisting, &f);
  EXPECT_EQ(missing.code(), Status::Code::kNotFound);
  // The not-found message names the machine path as the caller wrote it.
  EXPECT_NE(missing.message().find("C:\\dir\\nothing"), std::string::npos);
}

TEST(LinuxFileSystemTest, ReadsAroundTheCachedHeadGiveTheFilesBytes) {
  TempMachine m;
  const int64_t head = LinuxFile::kHeadBytes;
  // The sizes cover an empty file, one below the head, files just under, at and just over the
  // head, and one spanning three heads plus 7 bytes.
  for (int64_t size : {int64_t{0}, int64_t{100}, head - 1, head, head + 1, 3 * head + 7}) {
    std::string bytes(static_cast<size_t>(size), '\0');
    // The byte depends on its offset (i*7 plus a step every 251 bytes), so a read served from a
    // wrong offset shows up as a mismatch.
    for (int64_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + i / 251);
    const std::string path = m.Put("h" + std::to_string(size), bytes);
    std::unique_ptr<File> f;
    ASSERT_TRUE(m.fs().OpenFile(path, Access::kReadWrite, Disposition::kOpenExisting, &f).ok());
    // Reads inside the head, across its end, past it, past the file's end.
    const std::pair<int64_t, int64_t> reads[] = {{0, 64}, {head - 10, 20}, {5, size + 10}, {head, 50},
                                                 {size - 1, 1}, {size, 5}, {head + 3, 2 * head}};
    for (const auto& [offset, n] : reads) {
      // For size 0 the read {size - 1, 1} would start at -1 and is skipped.
      if (offset < 0) continue;
      std::string got(static_cast<size_t>(n), 'x');
      const int64_t r = f->ReadAt(offset, got.data(), n);
      // Past the end the expected bytes are empty, so the count must be 0; for size 100 the read
      // {5, 110} expects substr(5, 110), which is 95 bytes.
      const std::string want = offset < size ? bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(n)) : "";
      ASSERT_EQ(r, static_cast<int64_t>(want.size())) << size << " at " << offset;
      EXPECT_EQ(got.substr(0, want.size()), want) << size << " at " << offset;
    }
    // A write through the handle is seen by the next read, head included.
    if (size > 2) {
      // Offset 1 lies inside the head, so a stale cached head would still return the old bytes on
      // the next read.
      ASSERT_EQ(f->WriteAt(1, "AB", 2), 2);
      char two[2];
      ASSERT_EQ(f->ReadAt(1, two, 2), 2);
      EXPECT_EQ(std::string(two, 2), "AB");
    }
  }
}

TEST(LinuxFileSystemTest, RetriesMissesCaseInsensitively) {
  TempMachine m;
  m.Put("Some Dir/File.TXT", "x");
  std::unique_ptr<File> f;
  // Every component differs in letter case from what is on disk.
  EXPECT_TRUE(m.fs().OpenFile("C:\\SOME DIR\\file.txt", Access::kRead, Disposition::kOpenExisting, &f).ok());
  // A new file in a folder named in other letter case goes into that folder.
  ASSERT_TRUE(m.fs().OpenFile("c:\\some dir\\New.bin", Access::kWrite, Disposition::kCreateNew, &f).ok());
  // The new file lands in the existing "Some Dir", not in a new folder spelled "some dir".
  EXPECT_TRUE(std::filesystem::exists(m.drive_c() + "/Some Dir/New.bin"));
  // NEW.BIN matches New.bin case-insensitively, so kCreateNew reports kAlreadyExists.
  EXPECT_EQ(m.fs().OpenFile("C:\\some dir\\NEW.BIN", Access::kWrite, Disposition::kCreateNew, &f).code(),
            Status::Code::kAlreadyExists);
}

TEST(LinuxFileSystemTest, ListsLinksToFoldersAsReparsePointsAndDevicesAsFiles) {
  TempMachine m;
  m.Put("top/file.txt", "abc");
  std::filesystem::create_directory(m.drive_c() + "/top/sub");
  // The link points at its own parent folder, so following it would recurse without end; the
  // listing must mark it kReparsePoint without kDirectory.
  std::filesystem::create_directory_symlink(m.drive_c() + "/top", m.drive_c() + "/top/loop");
  std::filesystem::create_symlink(m.drive_c() + "/top/file.txt", m.drive_c() + "/top/filelink");
  ASSERT_EQ(mkfifo((m.drive_c() + "/top/pipe").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock_path = m.drive_c() + "/top/sock";
  // sun_path has a fixed size; addr was zero-filled, so a path shorter than it stays
  // NUL-terminated after the copy.
  ASSERT_LT(sock_path.size(), sizeof(addr.sun_path));
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

  std::vector<FindData> list;
  ASSERT_TRUE(m.fs().ListFolder("C:\\top", &list));
  // Six entries are expected: file.txt, sub, loop, filelink, pipe and sock, with no "." or "..".
  EXPECT_EQ(list.size(), 6u);
  EXPECT_EQ(Entry(list, "loop")->attributes & (attr::kReparsePoint | attr::kDirectory), attr::kReparsePoint);
  EXPECT_TRUE(Entry(list, "sub")->attributes & attr::kDirectory);
  EXPECT_EQ(Entry(list, "file.txt")->size, 3);
  // A link to a file is followed, so it shows the target's 3 bytes.
  EXPECT_EQ(Entry(list, "filelink")->size, 3);
  EXPECT_FALSE(Entry(list, "filelink")->attributes & attr::kDirectory);
  EXPECT_FALSE(Entry(list, "pipe")->attributes & attr::kDirectory);
  EXPECT_NE(Entry(list, "sock"), nullptr);
  close(sock);
  // Listing a file rather than a folder fails.
  EXPECT_FALSE(m.fs().ListFolder("C:\\top\\file.txt", &list));
}

TEST(LinuxFileSystemTest, ListingsSkipPseudoFileSystemsAndOtherDrivesRoots) {
  TempMachine m;
  std::vector<FindData> root;
  ASSERT_TRUE(m.fs().ListFolder("Z:\\", &root));
  EXPECT_EQ(Entry(root, "proc"), nullptr);
  EXPECT_EQ(Entry(root, "sys"), nullptr);
  EXPECT_NE(Entry(root, "tmp"), nullptr);
  // Listing the pseudo file system directly fails as well.
  EXPECT_FALSE(m.fs().ListFolder("Z:\\proc", &root));

  std::vector<FindData> prefix;
  // The prefix folder is reached as a machine path on Z:, through ToMachinePath.
  ASSERT_TRUE(m.fs().ListFolder(m.fs().ToMachinePath(m.prefix()), &prefix));
  EXPECT_EQ(Entry(prefix, "drive_c"), nullptr);  // walked as C:\, never again through Z:
  ASSERT_NE(Entry(prefix, "dosdevices"), nullptr);
}

TEST(LinuxFileSystemTest, KeepsDosAttributes) {
  TempMachine m;
  std::string file = m.Put("a.txt", "x");
  EXPECT_FALSE(m.fs().GetAttributes(file) & attr::kReadOnly);
  // Three DOS attributes at once; the read back must keep read-only and must not invent
  // kDirectory.
  ASSERT_TRUE(m.fs().SetAttributes(file, attr::kReadOnly | attr::kHidden | attr::kSystem));
  uint32_t a = m.fs().GetAttributes(file);
  EXPECT_TRUE(a & attr::kReadOnly);
  EXPECT_FALSE(a & attr::kDirectory);
  std::unique_ptr<File> f;
  // A read-only file refuses write access on open, and refuses deletion below, until kNormal
  // clears the flag.
  EXPECT_EQ(m.fs().OpenFile(file, Access::kReadWrite, Disposition::kOpenExisting, &f).code(),
            Status::Code::kAccessDenied);
  EXPECT_FALSE(m.fs().DeleteFile(file));
  ASSERT_TRUE(m.fs().SetAttributes(file, attr::kNormal));
  EXPECT_EQ(m.fs().GetAttributes(file) & attr::kReadOnly, 0u);
  EXPECT_TRUE(m.fs().DeleteFile(file));
  // Once the file is deleted, GetAttributes gives kInvalid.
  EXPECT_EQ(m.fs().GetAttributes(file), attr::kInvalid);
  EXPECT_EQ(m.fs().GetAttributes("C:\\users") & attr::kDirectory, attr::kDirectory);
}

TEST(LinuxFileSystemTest, SynthesizesShortPathsAndResolvesThem) {
  TempMachine m;
  m.Put("Long Folder Name/autorun.inf", "a");
  m.Put("Long Folder Name/autorun-copy.inf", "b");
  // "Long Folder Name" drops its blanks and keeps six upper-case letters plus ~1; autorun.inf
  // already fits 8.3 and is kept as written.
  EXPECT_EQ(m.fs().ShortPath("C:\\Long Folder Name\\autorun.inf"), "C:\\LONGFO~1\\autorun.inf");
  // The lookup ignores case, and the long name autorun-copy.inf becomes AUTORU~1.INF.
  EXPECT_EQ(m.fs().ShortPath("c:\\long folder name\\AUTORUN-COPY.INF"), "C:\\LONGFO~1\\AUTORU~1.INF");
  EXPECT_EQ(m.fs().ShortPath("C:\\nothing.txt"), "");
  // LongPath gives back the names in their stored letter case.
  EXPECT_EQ(m.fs().LongPath("C:\\LONGFO~1\\AUTORU~1.INF"), "C:\\Long Folder Name\\autorun-copy.inf");
  EXPECT_EQ(m.fs().LongPath("C:\\missing"), "");
  std::unique_ptr<File> f;
  // OpenFile resolves short names too; the byte read must be 'b', from autorun-copy.inf rather
  // than autorun.inf.
  ASSERT_TRUE(m.fs().OpenFile("C:\\LONGFO~1\\AUTORU~1.INF", Access::kRead, Disposition::kOpenExisting, &f).ok());
  char c = 0;
  f->ReadAt(0, &c, 1);
  EXPECT_EQ(c, 'b');
}

TEST(LinuxFileSystemTest, CopiesAndMovesWholeFiles) {
  TempMachine m;
  // The file is 3 << 20 bytes, that is 3 MiB.
  std::string a = m.Put("a.bin", std::string(3 << 20, 'q'));
  m.fs().SetAttributes(a, attr::kHidden);
  EXPECT_TRUE(m.fs().CopyFile(a, "C:\\b.bin", false));
  EXPECT_EQ(m.Get("b.bin").size(), size_t{3} << 20);
  // The copy carries the hidden attribute over.
  EXPECT_TRUE(m.fs().GetAttributes("C:\\b.bin") & attr::kHidden);
  // With fail_if_exists set, an existing target makes the copy fail.
  EXPECT_FALSE(m.fs().CopyFile(a, "C:\\b.bin", true));
  EXPECT_FALSE(m.fs().CopyFile("C:\\missing", "C:\\c.bin", false));
  EXPECT_FALSE(m.fs().CopyFile(a, "C:\\no-folder\\c.bin", false));
  m.Put("c.bin", "old");
  // The move replaces the existing c.bin, which held "old", and removes the source.
  EXPECT_TRUE(m.fs().MoveFile("C:\\b.bin", "C:\\c.bin"));
  EXPECT_EQ(m.Get("c.bin").size(), size_t{3} << 20);
  EXPECT_EQ(m.fs().GetAttributes("C:\\b.bin"), attr::kInvalid);
  // No temporary file is left behind in the folder.
  std::vector<FindData> list;
  m.fs().ListFolder("C:\\", &list);
  for (const FindData& e : list) EXPECT_EQ(e.name.find(".zefo-copy"), std::string::npos);
}

}  // namespace
}  // namespace zefo

namespace zefo {
namespace {

TEST(LinuxFileSystemWalkTest, EachFileOfAListingHasTheIdentityAStatOfItsPathGives) {
  TempMachine m;
  m.Put("w/a.txt", "aa");
  m.Put("w/sub/b.txt", "b");
  const std::string w = m.drive_c() + "/w";
  // These links are relative: link.txt to a file, folder-link to a folder, dangling to nothing.
  ASSERT_EQ(symlink("a.txt", (w + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", (w + "/folder-link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (w + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((w + "/pipe").c_str(), 0644), 0);
  std::vector<FindData> entries;
  ASSERT_TRUE(m.fs().ListForWalk("C:\\w", &entries).ok());
  std::vector<std::string> names;
  for (const FindData& e : entries) names.push_back(e.name);
  // The expected order is sorted by name, not the order readdir happens to give.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "dangling", "folder-link", "link.txt", "pipe", "sub"}));
  for (const char* name : {"a.txt", "link.txt"}) {
    const FindData* e = Entry(entries, name);
    ASSERT_TRUE(e && e->identified) << name;
    struct stat st;
    ASSERT_EQ(stat((w + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(e->identity.device, static_cast<uint64_t>(st.st_dev)) << name;
    EXPECT_EQ(e->identity.inode, static_cast<uint64_t>(st.st_ino)) << name;
    // link.txt is followed, so it carries the target's identity and its 2 bytes.
    EXPECT_EQ(e->identity.size, 2);
    // Times are nanoseconds: seconds times 1000000000 plus tv_nsec.
    EXPECT_EQ(e->identity.modified_ns, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    EXPECT_EQ(e->identity.changed_ns, static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
    FileIdentity looked_up;
    ASSERT_TRUE(m.fs().Identify(std::string("C:\\w\\") + name, &looked_up));
    // The listing's identity must equal the one Identify gives for the path, trusted_times
    // included.
    EXPECT_TRUE(SameState(e->identity, looked_up)) << name;
    EXPECT_EQ(e->identity.trusted_times, looked_up.trusted_times) << name;
    EXPECT_EQ(e->attributes, attr::kNormal) << name;
  }
  EXPECT_EQ(Entry(entries, "sub")->attributes, attr::kDirectory);
  // A folder typed by the listing itself gets no identity.
  EXPECT_FALSE(Entry(entries, "sub")->identified);
  EXPECT_EQ(Entry(entries, "folder-link")->attributes, attr::kReparsePoint);  // not followed
  EXPECT_EQ(Entry(entries, "dangling")->attributes, attr::kReparsePoint);
  // The pipe is listed, but without an identity.
  EXPECT_FALSE(Entry(entries, "pipe")->identified);
  // The letter case of the folder may miss, as for every lookup.
  ASSERT_TRUE(m.fs().ListForWalk("C:\\W", &entries).ok());
  EXPECT_EQ(entries.size(), 6u);
}

TEST(LinuxFileSystemWalkTest, AFolderThatCannotBeListedIsToldFromOneThatIsGone) {
  TempMachine m;
  m.Put("w/locked/x.txt", "x");
  std::vector<FindData> entries;
  // A missing folder and a file given in place of a folder both report kNotFound.
  EXPECT_EQ(m.fs().ListForWalk("C:\\w\\none", &entries).code(), Status::Code::kNotFound);
  EXPECT_EQ(m.fs().ListForWalk("C:\\w\\locked\\x.txt", &entries).code(), Status::Code::kNotFound);
  // The folders above "locked" are opened to other users, so a lowered fsuid can reach it and the
  // failure comes only from its mode 0.
  for (const std::string& folder : {m.prefix(), m.drive_c(), m.drive_c() + "/w"}) chmod(folder.c_str(), 0755);
  ASSERT_EQ(chmod((m.drive_c() + "/w/locked").c_str(), 0), 0);
  // Root reads any folder: the listing is asked as a user who may not (this thread only).
  const bool root = geteuid() == 0;
  if (root) setfsuid(65534);
  const Status s = m.fs().ListForWalk("C:\\w\\locked", &entries);
  if (root) setfsuid(0);
  chmod((m.drive_c() + "/w/locked").c_str(), 0755);
  EXPECT_EQ(s.code(), Status::Code::kAccessDenied);
  // A failed listing leaves no entries.
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace zefo
