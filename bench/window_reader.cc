// The limit a per-file check of this design can reach: walks a folder tree and, for every
// regular file, opens it once and reads its first 4 KiB; then the rest only of a PE image
// below 1 MiB and of an HTML page; the two 4,500-byte windows of a script over 9,000 bytes;
// and the 300-byte fingerprint sample at offset 3,999. Nothing else, and no archive.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr off_t kHead = 4096, kWholePe = 1 << 20, kScriptWindow = 4500, kScriptWhole = 9000;
constexpr off_t kSampleOffset = 3999, kSample = 300, kSampleFrom = 4300;

// The extension after the last dot, upper case.
std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string e = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : e) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return e;
}

bool AnyOf(const std::string& e, std::initializer_list<const char*> list) {
  for (const char* x : list) {
    if (e == x) return true;
  }
  return false;
}

struct Reader {
  size_t files = 0;
  uint64_t bytes = 0;
  std::vector<char> buf = std::vector<char>(kWholePe + kHead);

  void Read(int fd, off_t length, off_t at) {
    if (length <= 0) return;
    const ssize_t n = pread(fd, buf.data(), static_cast<size_t>(length), at);
    if (n > 0) bytes += static_cast<uint64_t>(n);
  }

  void CheckFile(const std::string& path, const std::string& name) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      ++files;
      const off_t size = st.st_size;
      const off_t head = size < kHead ? size : kHead;
      const ssize_t got = pread(fd, buf.data(), static_cast<size_t>(head), 0);
      if (got > 0) bytes += static_cast<uint64_t>(got);
      bool pe = false;
      if (got >= 64 && buf[0] == 'M' && buf[1] == 'Z') {
        uint32_t nt;
        std::memcpy(&nt, buf.data() + 60, 4);
        pe = nt + 4 <= static_cast<uint32_t>(got) && std::memcmp(buf.data() + nt, "PE\0\0", 4) == 0;
      }
      const std::string ext = Extension(name);
      if ((pe && size < kWholePe) || AnyOf(ext, {"HTM", "HTML"})) {
        Read(fd, size - head, head);  // the rest
      } else if (AnyOf(ext, {"VBS", "BAT", "INI", "LNK", "COM", "DB", "VBE", "CMD"}) && size > kScriptWhole) {
        Read(fd, kScriptWindow - head, head);           // the head window's remainder
        Read(fd, kScriptWindow, size - kScriptWindow - 1);  // the tail window
      }
      if (size > kSampleFrom && !((pe && size < kWholePe))) Read(fd, kSampleOffset + kSample - head, head);
    }
    close(fd);
  }

  void Walk(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> dirs;
    while (dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      const std::string p = folder + "/" + e->d_name;
      if (e->d_type == DT_DIR) dirs.push_back(p);
      else CheckFile(p, e->d_name);
    }
    closedir(d);
    for (const std::string& p : dirs) Walk(p);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_reader FOLDER\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  Reader r;
  r.Walk(argv[1]);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files, %llu bytes in %.3f s\n", r.files, static_cast<unsigned long long>(r.bytes), s);
  return 0;
}
