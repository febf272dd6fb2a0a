/*
 * Opens a signature set from an index image. SetIdentity hashes the current state of the sources.
 * Open looks for a cached index named after the source list and the pua option, and maps it
 * read-only when the view accepts it with that identity. Otherwise it builds the image through
 * LoadSet and IndexBuilder, writes it to the cache and maps it on a second attempt. Without a
 * cache folder, or when writing fails, the image stays in memory in held_. The matcher is created
 * last and points at the view over those bytes.
 */
#include "knowledge/signature_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "knowledge/index_builder.h"
#include "platform/linux/cache_files.h"

namespace zefo::knowledge {
namespace {

// Performs a 64-bit FNV-1a step, folded over each byte.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}
// A zero byte after each string keeps ("ab", "c") apart from ("a", "bc").
uint64_t Fnv(uint64_t h, const std::string& s) { return Fnv(Fnv(h, s.data(), s.size()), "\0", 1); }
template <typename T>
uint64_t FnvValue(uint64_t h, T v) {
  return Fnv(h, &v, sizeof v);
}

// Hashes a file's path, size, modification time to the nanosecond, inode and device, so an edited
// or replaced file changes the hash.
uint64_t StatIdentity(uint64_t h, const std::string& path, const struct stat& st) {
  h = Fnv(h, path);
  h = FnvValue(h, uint64_t(st.st_size));
  h = FnvValue(h, int64_t(st.st_mtim.tv_sec));
  h = FnvValue(h, int64_t(st.st_mtim.tv_nsec));
  h = FnvValue(h, uint64_t(st.st_ino));
  h = FnvValue(h, uint64_t(st.st_dev));
  return h;
}

std::string Hex(uint64_t v) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

bool Build(const SetConfig& config, uint64_t identity, std::string* image, LoadError* error) {
  IndexBuilder builder;
  SetReport report;
  if (!LoadSet(config.sources, config.options, &builder, &report, error)) return false;
  // The load report is stored inside the image, where report() decodes it later.
  builder.SetReport(EncodeReport(report));
  *image = builder.Finish(identity);
  return true;
}

}  // namespace

uint64_t SetIdentity(const SetConfig& config) {
  // The index version, the rules revision and the pua option all enter the hash, so a change to
  // any of them gives another identity.
  uint64_t h = 0xcbf29ce484222325ULL;
  h = FnvValue(h, kIndexVersion);
  h = FnvValue(h, kRulesRevision);
  h = FnvValue(h, uint8_t(config.options.pua));
  for (const std::string& source : config.sources) {
    struct stat st;
    if (stat(source.c_str(), &st) != 0) {
      // A missing source is hashed with a marker, so its appearing later changes the identity.
      h = Fnv(h, source + "\x01missing");
      continue;
    }
    h = Fnv(h, source);
    if (!S_ISDIR(st.st_mode)) {
      h = StatIdentity(h, source, st);
      continue;
    }
    std::vector<std::string> names;
    if (DIR* d = opendir(source.c_str())) {
      while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
      closedir(d);
    }
    // readdir gives no fixed order, so sorting makes the hash depend on the folder's contents
    // alone. Only regular files count; sub-folders are skipped.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (n == "." || n == "..") continue;
      const std::string full = source + "/" + n;
      struct stat fs;
      if (stat(full.c_str(), &fs) == 0 && S_ISREG(fs.st_mode)) h = StatIdentity(h, full, fs);
    }
  }
  // A hash of zero is mapped to 1, so 0 is never returned.
  return h ? h : 1;
}

SignatureSet::~SignatureSet() {
  // The matcher is released before the bytes under the view are unmapped.
  matcher_.reset();
  if (map_) munmap(map_, map_size_);
}

std::unique_ptr<SignatureSet> SignatureSet::Open(const SetConfig& config, LoadError* error, bool* built) {
  std::unique_ptr<SignatureSet> set(new SignatureSet());
  const uint64_t identity = SetIdentity(config);
  if (built) *built = false;
  if (!config.cache_folder.empty()) {
    // The file name depends only on the source list and pua, not on the identity. A stale index is
    // therefore found at the same path, refused by the view and replaced there.
    uint64_t key = 0xcbf29ce484222325ULL;
    for (const std::string& s : config.sources) key = Fnv(key, s);
    key = FnvValue(key, uint8_t(config.options.pua));
    set->index_path_ = config.cache_folder + "/signatures-" + Hex(key) + ".idx";
    // Attempt 0 maps an existing index. If that fails, the set is built and written, and attempt 1
    // maps the new file. If attempt 1 also fails, the loop ends and the image is built again in
    // memory below.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const int fd = open(set->index_path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
          void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
          if (m != MAP_FAILED) {
            std::string why;
            if (set->view_.Open(std::string_view(static_cast<const char*>(m), size_t(st.st_size)), identity, &why)) {
              // The mapping stays valid after its descriptor is closed.
              close(fd);
              set->map_ = m, set->map_size_ = size_t(st.st_size);
              set->matcher_ = std::make_unique<SetMatcher>(&set->view_);
              return set;
            }
            munmap(m, size_t(st.st_size));
          }
        }
        close(fd);
      }
      if (attempt == 1) break;
      std::string image;
      if (!Build(config, identity, &image, error)) return nullptr;
      if (built) *built = true;
      // No fsync: a file cut short by a crash fails its length check and is built again.
      if (!MakeHostFolders(config.cache_folder, 0755) || !ReplaceHostFile(set->index_path_, {}, image, 0644)) {
        set->held_ = std::move(image);  // a cache that cannot be written: this process keeps the image
        break;
      }
    }
  }
  // This is reached with no cache folder, or after attempt 1 failed to map. It is skipped when a
  // write failed and held_ already has the image.
  if (set->held_.empty()) {
    if (!Build(config, identity, &set->held_, error)) return nullptr;
    if (built) *built = true;
  }
  std::string why;
  if (!set->view_.Open(set->held_, identity, &why)) {
    *error = {set->index_path_, 0, "the index just built does not read back: " + why};
    return nullptr;
  }
  set->matcher_ = std::make_unique<SetMatcher>(&set->view_);
  return set;
}

bool CheckSources(const std::vector<std::string>& sources, const LoadOptions& options, SetReport* report,
                  LoadError* error) {
  IndexBuilder builder;
  return LoadSet(sources, options, &builder, report, error);
}

std::vector<std::string> DefaultSources(const std::string& virdb_folder) {
  std::vector<std::string> out;
  struct stat st;
  // The given folder comes first, then freshclam's, each only when it exists as a folder.
  if (!virdb_folder.empty() && stat(virdb_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) out.push_back(virdb_folder);
  if (stat("/var/lib/clamav", &st) == 0 && S_ISDIR(st.st_mode)) out.push_back("/var/lib/clamav");
  return out;
}

std::string UserCacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // Only absolute values are used. With neither variable usable the result is empty, which Open
  // takes to mean memory only.
  if (xdg && *xdg == '/') return std::string(xdg) + "/zefo";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.cache/zefo";
  return {};
}

}  // namespace zefo::knowledge
