/*
 * Runs on-access scanning on fanotify events: a reader thread polls the fanotify descriptor and a
 * stop eventfd, parses event records, turns each one into a Pending through Take, and hands
 * permission events one at a time, and written files in batches of 16, to a WorkPool. When the
 * pool refuses a batch, the reader checks it itself. Check scans through the event's own
 * descriptor, allows or denies, sets ignore marks on clean unchanged files, quarantines and
 * reports detections. Permission events also sit in pending_, under pending_mu_, so AnswerExpired
 * and Stop can allow them. Pending's atomic flag lets only the first answer reach the kernel.
 * Start must succeed before events flow; Stop joins the reader before clearing pending_ and
 * destroying the pool.
 */
#include "service/on_access.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "core/walk_memo.h"
#include "platform/linux/mounts.h"
#include "remedy/quarantine_store.h"
#include "service/fanotify_events.h"

namespace zefo {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Written files handed to a worker at once.
constexpr size_t kWrittenBatch = 16;
// Events for which the kernel holds the opening or executing process until the service writes a
// response.
constexpr uint64_t kPermissionEvents = FAN_OPEN_PERM | FAN_OPEN_EXEC_PERM | FAN_ACCESS_PERM;

#ifndef FAN_MARK_EVICTABLE
// Defined as 0 where the headers lack it, so OR-ing it in changes nothing.
#define FAN_MARK_EVICTABLE 0
#endif

// readlink does not add a NUL, so the length it returns builds the string, capped at 4095 bytes.
// An empty string means failure. Non-file targets such as pipes do not start with '/', and Check
// rejects them.
std::string DescriptorPath(int fd) {
  char target[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Inode, device, size, mtime and ctime must all match to the nanosecond. Any write between the two
// fstat calls changes mtime or ctime, so that file gets no ignore mark.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// One table serves both directions of conversion, so names and actions cannot drift apart.
constexpr struct {
  OnAccessAction action;
  const char* name;
} kActionNames[] = {
    {OnAccessAction::kReported, "reported"},
    {OnAccessAction::kQuarantined, "quarantined"},
    {OnAccessAction::kQuarantineFailed, "quarantine-failed"},
};

}  // namespace

// An action missing from the table gives an empty name.
const char* OnAccessActionName(OnAccessAction action) {
  for (const auto& a : kActionNames) {
    if (a.action == action) return a.name;
  }
  return "";
}

bool OnAccessActionNamed(const std::string& word, OnAccessAction* action) {
  for (const auto& a : kActionNames) {
    if (word == a.name) {
      *action = a.action;
      return true;
    }
  }
  return false;
}

// kReported gives "denied" when the file was refused and "" otherwise. Quarantine outcomes give
// their own word whether or not the file was denied.
std::string HistoryActionOf(OnAccessAction action, bool denied) {
  if (action == OnAccessAction::kReported) return denied ? "denied" : "";
  return OnAccessActionName(action);
}

// One event the kernel waits on (a permission event) or told of (a written file). The first
// answer wins; the event's descriptor closes once nobody holds the event.
struct OnAccess::Pending {
  // The fanotify descriptor, copied here so Answer can respond without reaching back into
  // OnAccess.
  int fan;
  // The event's descriptor. It names the event in the response and is closed when the last holder
  // drops the Pending.
  UniqueFd fd;
  uint64_t mask;
  int32_t pid;
  SteadyClock::time_point deadline;
  uint64_t id = 0;
  bool executable = false;  // some execute bit is set
  // Shared by the worker, AnswerExpired, Stop and the destructor. Its exchange lets only the first
  // caller write a response.
  std::atomic<bool> answered{false};

  bool permission() const { return (mask & kPermissionEvents) != 0; }
  // False for written-file events, for a second answer, or for a short write. True only when this
  // call's response reached the kernel.
  bool Answer(uint32_t response) {
    if (!permission() || answered.exchange(true)) return false;
    struct fanotify_response r {};
    r.fd = fd.get();
    r.response = response;
    return write(fan, &r, sizeof(r)) == static_cast<ssize_t>(sizeof(r));
  }
  // Any path that drops the last reference unanswered, such as the early null returns in Take,
  // releases the waiting program.
  ~Pending() { Answer(FAN_ALLOW); }
};

OnAccess::OnAccess(const ServiceConfig& config, ScanEngine* engine, DescriptorFileSystem* descriptors, ServiceLog* log)
    : config_(config), engine_(engine), descriptors_(descriptors), log_(log) {
  // Add's result is ignored here, so an unusable OnAccessExcludePath is simply not applied. An
  // unknown user name is logged and skipped rather than failing construction.
  for (const std::string& p : config_.on_access_exclude_paths) exclude_.Add(p);
  for (const std::string& name : config_.on_access_exclude_unames) {
    struct passwd pw, *found = nullptr;
    std::vector<char> buf(16384);
    if (getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) == 0 && found) {
      excluded_uids_.push_back(found->pw_uid);
    } else {
      log_->Line("OnAccessExcludeUname names no user: " + name);
    }
  }
}

OnAccess::~OnAccess() { Stop(); }

bool OnAccess::Start(std::string* error) {
  if (config_.on_access_include_paths.empty()) {
    *error = "on-access protection needs an OnAccessIncludePath";
    return false;
  }
  // FAN_CLASS_CONTENT is needed for permission events on file content. Event descriptors open
  // read-only so the scan can read them. FAN_NONBLOCK keeps a read after poll from blocking.
  fan_.Reset(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE | O_CLOEXEC));
  if (!fan_.valid()) {
    *error = std::string("fanotify cannot be had (on-access protection needs root): ") + std::strerror(errno);
    return false;
  }
  // Written to by Stop to wake the reader's poll at once.
  stop_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  const MountTable mounts = MountTable::ReadHost();
  for (const std::string& given : config_.on_access_include_paths) {
    const std::string path = NormalizeAbsolutePath(given);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
      *error = "OnAccessIncludePath " + given + " is not an absolute path that exists";
      return false;
    }
    // A path that is a mount point has its whole file system marked. Any other path marks the
    // entire mount containing it, which is why Check filters again with Included.
    Watched w{path, mounts.AtPoint(path) != nullptr, false};
    const std::string machine = engine_->fs().ToMachinePath(path);
    // GetDriveType is asked about the first three characters of the machine path. A machine path
    // shorter than that leaves removable false.
    if (machine.size() >= 3) w.removable = engine_->fs().GetDriveType(machine.substr(0, 3)) == DriveType::kRemovable;
    uint64_t mask = FAN_CLOSE_WRITE;
    // With prevention on, a fixed disk gets FAN_CLOSE_WRITE | FAN_OPEN_EXEC_PERM, and a removable
    // one adds FAN_OPEN_PERM. With prevention off, only written files are reported.
    if (config_.on_access_prevention) mask |= FAN_OPEN_EXEC_PERM | (w.removable ? FAN_OPEN_PERM : 0);
    const unsigned flags = FAN_MARK_ADD | (w.filesystem ? FAN_MARK_FILESYSTEM : FAN_MARK_MOUNT);
    if (fanotify_mark(fan_.get(), flags, mask, AT_FDCWD, path.c_str()) != 0) {
      *error = "cannot watch " + path + ": " + std::strerror(errno);
      return false;
    }
    include_.Add(path);
    any_removable_ = any_removable_ || w.removable;
    watched_.push_back(w);
    log_->Line("on-access: watching " + path + (w.filesystem ? " (its file system)" : " (on its mount)") +
               (config_.on_access_prevention ? ", programs checked before they run" : "") +
               (w.removable && config_.on_access_prevention ? ", files checked before they open" : ""));
  }
  // Quarantine needs the state directory. It is created with mode 0700, one level only, and an
  // existing directory is accepted.
  if (config_.on_access_action == "quarantine" && mkdir(config_.state_directory.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot make the StateDirectory " + config_.state_directory + ": " + std::strerror(errno);
    return false;
  }
  pool_ = std::make_unique<WorkPool>(config_.on_access_max_threads, 4096);
  // The reader starts last, because Read dispatches to pool_ and relies on every mark already
  // being in place.
  reader_ = std::thread([this] { Read(); });
  return true;
}

void OnAccess::Stop() {
  // The exchange makes repeated calls, including the destructor's after an explicit Stop, do
  // nothing. A Start that never got a fanotify descriptor leaves nothing to stop.
  if (stopping_.exchange(true) || !fan_.valid()) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t w = write(stop_.get(), &one, sizeof(one));
  if (reader_.joinable()) reader_.join();
  {
    // Whatever still waits is allowed now; the workers' late answers are then no-ops.
    std::lock_guard lock(pending_mu_);
    // The reader has been joined, so no new entries can arrive while the remaining ones are
    // allowed.
    for (auto& [id, p] : pending_) p->Answer(FAN_ALLOW);
    pending_.clear();
  }
  // Workers still running see stopping_ in Check, and their answers fail on the answered flag.
  pool_.reset();
}

void OnAccess::ClearIgnoreMarks() {
  // With no mount or file-system flag, the flush removes inode marks. The only inode marks here
  // are Check's ignore marks, so the include marks stay.
  if (fan_.valid()) fanotify_mark(fan_.get(), FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
}

void OnAccess::Read() {
  // Aligned so event metadata can be parsed in place. 64 KiB lets one read take many records.
  alignas(fanotify_event_metadata) uint8_t buf[64 * 1024];
  std::vector<FanotifyEvent> events;
  while (!stopping_) {
    struct pollfd fds[2] = {{fan_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    // The 20 ms timeout makes AnswerExpired run at least that often even when no events arrive, so
    // deadlines are enforced to about 20 ms.
    const int r = poll(fds, 2, 20);
    if (stopping_) break;
    if (r > 0 && (fds[0].revents & POLLIN)) {
      const ssize_t n = read(fan_.get(), buf, sizeof(buf));
      if (n > 0) {
        events.clear();
        bool malformed = false;
        ParseFanotifyEvents(buf, static_cast<size_t>(n), &events, &malformed);
        if (malformed) log_->Line("on-access: a malformed event record was passed over");
        std::vector<std::shared_ptr<Pending>> written;
        for (const FanotifyEvent& e : events) {
          std::shared_ptr<Pending> p = Take(e.fd, e.mask, e.pid);
          if (!p) continue;
          // A program waits on a permission event: it goes alone. Written files go in
          // batches, so a burst of writes wakes a worker per batch, not per file.
          if (p->permission()) {
            Dispatch({std::move(p)});
          } else {
            written.push_back(std::move(p));
            // The comma expression dispatches the full batch, then clears the moved-from vector
            // for reuse. Forty written files go out as 16, 16, and then 8 at the line after the
            // loop.
            if (written.size() == kWrittenBatch) Dispatch(std::move(written)), written.clear();
          }
        }
        if (!written.empty()) Dispatch(std::move(written));
      }
    }
    AnswerExpired();
  }
}

std::shared_ptr<OnAccess::Pending> OnAccess::Take(int fd, uint64_t mask, int32_t pid) {
  // Counts every record, overflow notices included.
  ++events_;
  // An overflow notice carries no file, so any descriptor is closed and the event is counted as
  // lost.
  if (mask & FAN_Q_OVERFLOW) {
    ++lost_;
    log_->Line("on-access: the kernel's event queue overflowed, events were lost");
    if (fd >= 0) close(fd);
    return nullptr;
  }
  if (fd < 0) return nullptr;
  // The Pending is built before the filters below, so returning null drops it: its destructor
  // allows a permission event and closes the descriptor.
  auto p = std::make_shared<Pending>();
  p->fan = fan_.get();
  p->fd.Reset(fd);
  p->mask = mask;
  p->pid = pid;
  p->deadline = SteadyClock::now() + std::chrono::milliseconds(config_.on_access_deadline_ms);
  // The service's own opens, and what is not to be looked at, pass at once (Pending allows
  // as it goes).
  if (pid == getpid() || UserExcluded(pid)) return nullptr;
  struct stat st;
  // Directories, devices and anything fstat cannot read are allowed unchecked.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  if (st.st_size > config_.on_access_max_file_size) {
    ++over_size_;
    return nullptr;
  }
  // Any of the owner, group or other execute bits counts.
  p->executable = (st.st_mode & 0111) != 0;
  // Only permission events are tracked. Ids start at 1 and are unique for the object's lifetime.
  if (p->permission()) {
    std::lock_guard lock(pending_mu_);
    p->id = ++next_pending_;
    pending_[p->id] = p;
  }
  return p;
}

void OnAccess::Dispatch(std::vector<std::shared_ptr<Pending>> batch) {
  // The batch moves into a shared vector so the copied task and the fallback below see the same
  // events.
  auto shared = std::make_shared<std::vector<std::shared_ptr<Pending>>>(std::move(batch));
  if (pool_->TrySubmit([this, shared] {
        for (const auto& p : *shared) Check(p);
      })) {
    return;
  }
  // Every worker is busy and the queue full: the reader checks them itself, so that no
  // written file goes unchecked and no question waits on a queue.
  busy_ += shared->size();
  for (const auto& p : *shared) Check(p);
}

void OnAccess::Check(const std::shared_ptr<Pending>& p) {
  // Drops the event from pending_ by id. Written-file events were never added, so for them it does
  // nothing.
  const auto forget = [&] {
    if (!p->permission()) return;
    std::lock_guard lock(pending_mu_);
    pending_.erase(p->id);
  };
  if (config_.on_access_test_delay_ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(config_.on_access_test_delay_ms));
  }
  // An event already answered by its deadline or by Stop needs no scan.
  if (p->answered || stopping_) return forget();
  // The event gives only a descriptor, so the path comes from /proc.
  const std::string path = DescriptorPath(p->fd.get());
  // This engine generation stays held for the whole check, so a reload cannot change signatures or
  // exclusions mid-scan.
  const std::shared_ptr<const EngineGeneration> engine = engine_->Current();
  // Included is needed because mount and file-system marks report files well beyond the include
  // paths.
  if (path.empty() || path[0] != '/' || !Included(path) || exclude_.Excludes(path) ||
      engine->exclusions.Excludes(path)) {
    p->Answer(FAN_ALLOW);
    return forget();
  }
  struct stat before, after;
  fstat(p->fd.get(), &before);
  const std::string machine = engine_->fs().ToMachinePath(path);
  std::vector<std::string> names;
  {
    // While the binding lives, the scan reads the file through the event's descriptor under its
    // machine path. The block ends it before any mark or answer.
    DescriptorFileSystem::Binding bind(descriptors_, machine, p->fd.get());
    WalkMemo memo(&engine_->fs());
    names = CheckFileNames(*engine, machine, &memo, Entry::kRealTime);
  }
  ++checked_;
  if (names.empty()) {
    // Clean and unchanged while read: not asked again until it is modified. Only what could be
    // asked about gets a mark: a program, or any file where opens are asked.
    const bool askable = config_.on_access_prevention && (p->executable || any_removable_);
    if (askable && fstat(p->fd.get(), &after) == 0 && SameFile(before, after)) {
      const uint64_t mask = FAN_OPEN_EXEC_PERM | FAN_OPEN_PERM;
      const unsigned flags = FAN_MARK_ADD | FAN_MARK_IGNORED_MASK;
      // Evictable where the kernel has it: the mark never keeps an inode in memory.
      if (fanotify_mark(p->fan, flags | FAN_MARK_EVICTABLE, mask, p->fd.get(), nullptr) == 0 ||
          fanotify_mark(p->fan, flags, mask, p->fd.get(), nullptr) == 0) {
        ++marked_;
      }
    }
    p->Answer(FAN_ALLOW);
    return forget();
  }
  ++detected_;
  OnAccessDetection d;
  d.host_path = path;
  d.name = names.front();
  if (p->permission()) {
    // Only a permission event can be denied, and denied is true only when this call's response was
    // the one written.
    d.denied = p->Answer(FAN_DENY);
    if (d.denied) ++denied_;
  }
  forget();
  d.action = OnAccessAction::kReported;
  // A denied file stays where it is; quarantine applies only to files that were not refused.
  if (config_.on_access_action == "quarantine" && !d.denied) {
    QuarantineStore store(&engine_->files(), engine_->fs().ToMachinePath(config_.state_directory));
    d.action = store.QuarantineFile(machine) ? OnAccessAction::kQuarantined : OnAccessAction::kQuarantineFailed;
  }
  log_->Line("on-access: " + path + ": " + d.name + " FOUND (" + (d.denied ? "denied, " : "") +
             OnAccessActionName(d.action) + ")");
  // Runs on a worker thread, or on the reader when it checked the batch itself.
  if (on_detection) on_detection(d);
}

void OnAccess::AnswerExpired() {
  const auto now = SteadyClock::now();
  std::lock_guard lock(pending_mu_);
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second->deadline <= now) {
      // Expired entries are erased either way. timed_out_ counts only those this call actually
      // allowed, not ones a worker had already answered.
      if (it->second->Answer(FAN_ALLOW)) ++timed_out_;
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

bool OnAccess::Included(const std::string& host_path) const {
  // include_ reuses the exclusion matcher, so a match means the path lies under an include path.
  return include_.Excludes(host_path);  // "excluded" from the rest: inside an include path
}

bool OnAccess::UserExcluded(int32_t pid) const {
  if (excluded_uids_.empty()) return false;
  // In the Uid: line of /proc/PID/status the first number is the real uid, and strtoul skips the
  // tab before it. A process that has already exited gives no file, and its event is not excluded.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 4, "Uid:") != 0) continue;
    const uint32_t uid = static_cast<uint32_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
    for (uint32_t u : excluded_uids_) {
      if (u == uid) return true;
    }
    return false;
  }
  return false;
}

std::string OnAccess::Status() const {
  // The subscriber reads this first line to decide whether protection is on.
  std::string s = "on-access: on\n";
  for (const Watched& w : watched_) {
    s += "watching: " + w.path + (w.filesystem ? " (file system)" : " (mount)") + (w.removable ? " removable" : "") + "\n";
  }
  s += std::string("prevention: ") + (config_.on_access_prevention ? "on" : "off") + "\n";
  s += "action: " + config_.on_access_action + "\n";
  s += "deadline: " + std::to_string(config_.on_access_deadline_ms) + " ms\n";
  const std::pair<const char*, uint64_t> counters[] = {
      {"events", events_},   {"checked", checked_},     {"detected", detected_}, {"denied", denied_},
      {"timed out", timed_out_}, {"over size", over_size_}, {"lost", lost_},   {"busy", busy_},
      {"ignore marks", marked_},
  };
  for (const auto& [name, value] : counters) s += std::string(name) + ": " + std::to_string(value) + "\n";
  return s;
}

}  // namespace zefo
