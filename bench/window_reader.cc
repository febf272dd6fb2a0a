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
std::vector<char> buf(8 << 20);

void CheckFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ++files;
    const off_t size = st.st_size;
    char* b = buf.data();
    // Archives are read whole by the archive scan (up to 5 MiB).
    if (EndsWithAny(path, {".zip", ".tar", ".gz", ".tgz", ".jar"}) && size <= (5 << 20)) pread(fd, b, size, 0);
    char sig[4] = {0};
    if (pread(fd, b, 64, 0) == 64 && b[0] == 'M' && b[1] == 'Z') {
      uint32_t nt;
      memcpy(&nt, b + 60, 4);
      if (pread(fd, sig, 4, nt) == 4 && sig[0] == 'P' && sig[1] == 'E') {
        pread(fd, b, 248, nt);
        pread(fd, b, 400, nt + 248);  // section table
        pread(fd, b, 40, 0x400);      // entry-point sample
        // The content windows, and the whole file below 1 MiB.
        pread(fd, b, 70, 0);
        pread(fd, b, 176, 69);
        pread(fd, b, 208, 175);
        pread(fd, b, 540, 495);
        pread(fd, b, 200, 175);
        pread(fd, b, 1040, 1023);
        if (size < (1 << 20)) pread(fd, b, size, 0);
      }
    }
    if (EndsWithAny(path, {".vbs", ".bat", ".cmd", ".ini", ".exe", ".dll", ".eml", ".lnk", ".db", ".com"})) {
      pread(fd, b, size < 9000 ? size : 4500, 0);
      if (size >= 9001) pread(fd, b, 4500, size - 4501);
    }
    pread(fd, b, 300, size > 4300 ? 3999 : 0);  // fingerprint sample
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
