// The limit a per-file check of this design can reach: walks a folder tree and, for every
// file, opens it and reads the byte windows the verdict chain reads (the probe, the keyword
// windows of the file types that have them, the fingerprint sample), then closes it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool EndsWithAny(const std::string& name, std::initializer_list<const char*> exts) {
  for (const char* e : exts) {
    size_t n = strlen(e);
    if (name.size() >= n && strcasecmp(name.c_str() + name.size() - n, e) == 0) return true;
  }
  return false;
}

size_t files = 0;
char buf[9000];

void CheckFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ++files;
    const off_t size = st.st_size;
    if (pread(fd, buf, 64, 0) == 64 && buf[0] == 'M' && buf[1] == 'Z') {
      uint32_t nt;
      memcpy(&nt, buf + 60, 4);
      pread(fd, buf, 248, nt);
      pread(fd, buf, 400, nt + 248);  // section table
      pread(fd, buf, 40, 0x400);      // entry-point sample
      pread(fd, buf, 1040, 1023);     // content windows
    }
    if (EndsWithAny(path, {".vbs", ".bat", ".cmd", ".ini", ".exe", ".dll", ".eml", ".lnk", ".db", ".com"})) {
      pread(fd, buf, size < 9000 ? size : 4500, 0);
      if (size >= 9001) pread(fd, buf, 4500, size - 4501);
    }
    pread(fd, buf, 300, size > 4300 ? 3999 : 0);  // fingerprint sample
  }
  close(fd);
}

void Walk(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> dirs;
  while (dirent* e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::string p = folder + "/" + e->d_name;
    if (e->d_type == DT_DIR) dirs.push_back(p);
    else CheckFile(p);
  }
  closedir(d);
  for (const std::string& p : dirs) Walk(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_reader FOLDER\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  Walk(argv[1]);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files in %.3f s\n", files, s);
  return 0;
}
