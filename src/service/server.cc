/*
 * Runs the service's single-threaded event loop. One epoll set watches an eventfd, a signalfd, the
 * local and TCP listeners, the signature folder watcher and each client socket, told apart by the
 * tag stored with each descriptor. Control commands are answered on the loop thread; scans go to a
 * work pool, whose threads hand reply lines back through Post into a locked message list and wake
 * the loop, and TakeMessages then moves those lines into each connection's output. A per-client
 * channel counts queued reply bytes, so workers block while a client reads slowly. Listen must
 * succeed, with the engine loaded, before Run.
 */
#include "service/server.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "history/history_recorder.h"
#include "service/service_stats.h"

namespace zefo {
namespace {

// epoll tags below the first client's id.
constexpr uint64_t kWakeTag = 1, kSignalTag = 2, kLocalTag = 3, kTcpTag = 4, kWatchTag = 5, kFirstClient = 16;
// Descriptors a single read may carry.
constexpr size_t kFdsPerRead = 8;

using SteadyClock = std::chrono::steady_clock;

// The tag goes into data.u64 and comes back with each event; the result is false when epoll_ctl
// refuses.
bool EpollSet(int epoll, int op, int fd, uint32_t events, uint64_t tag) {
  struct epoll_event ev {};
  ev.events = events;
  ev.data.u64 = tag;
  return epoll_ctl(epoll, op, fd, &ev) == 0;
}

// The signals the loop takes through its signalfd.
sigset_t ServiceSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGUSR2, SIGHUP}) sigaddset(&set, s);
  return set;
}

}  // namespace

// Blocking these signals routes them to the signalfd instead of their default action. Threads
// inherit the mask, so this must run before any thread starts. SIGPIPE is ignored so that writing
// to a peer that went away fails with an error instead of ending the process.
void BlockServiceSignals() {
  const sigset_t set = ServiceSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// The streams folder is the configured temporary directory, else TMPDIR when it is an absolute
// path, else /tmp. A relative TMPDIR such as "tmp" is passed over.
Server::Server(const ServiceConfig& config, ScanEngine* engine, DescriptorFileSystem* descriptors, ServiceLog* log)
    : config_(config),
      engine_(engine),
      descriptors_(descriptors),
      log_(log),
      streams_folder_(!config.temporary_directory.empty() ? config.temporary_directory
                      : getenv("TMPDIR") && getenv("TMPDIR")[0] == '/' ? getenv("TMPDIR")
                                                                        : "/tmp"),
      streams_(streams_folder_) {
}

// The pool goes first, then the reload thread is joined and the names folder removed. After Stop,
// each of these steps finds nothing left to do.
Server::~Server() {
  pool_.reset();
  if (reloader_.joinable()) reloader_.join();
  RemoveNamesFolder();
}

void Server::RemoveNamesFolder() {
  if (names_folder_.empty()) return;
  // rmdir removes only an empty folder; clearing the name makes a second call do nothing.
  rmdir(names_folder_.c_str());
  names_folder_.clear();
}

bool Server::Listen(std::string* error) {
  // The signalfd only receives the signals that BlockServiceSignals has blocked.
  epoll_.Reset(epoll_create1(EPOLL_CLOEXEC));
  wake_.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  const sigset_t set = ServiceSignals();
  signals_.Reset(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!epoll_.valid() || !wake_.valid() || !signals_.valid()) {
    *error = std::string("cannot set up the event loop: ") + std::strerror(errno);
    return false;
  }
  EpollSet(epoll_.get(), EPOLL_CTL_ADD, wake_.get(), EPOLLIN, kWakeTag);
  EpollSet(epoll_.get(), EPOLL_CTL_ADD, signals_.get(), EPOLLIN, kSignalTag);
  if (!listeners_.Open(config_, log_, error)) return false;
  // The signature set's folders: a change is swapped in once it has settled; SelfCheck stays
  // the fallback where inotify cannot watch.
  std::string watch_error;
  if (watcher_.Watch(engine_->SignatureSources(), &watch_error)) {
    EpollSet(epoll_.get(), EPOLL_CTL_ADD, watcher_.fd(), EPOLLIN, kWatchTag);
  } else {
    log_->Line("the signature folders are not watched (" + watch_error + "); SelfCheck looks for changes");
  }
  // mkdtemp fills in the X's in place and creates the folder with mode 0700.
  std::string names = streams_folder_ + "/zefod-names-XXXXXX";
  if (!mkdtemp(names.data())) {
    *error = "cannot make a private folder in " + streams_folder_ + ": " + std::strerror(errno);
    return false;
  }
  names_folder_ = names;
  // A failed mkdir, for example because the folder already exists, is not treated as an error.
  mkdir(config_.state_directory.c_str(), 0700);
  history_ = std::make_unique<ScanHistory>(config_.state_directory + "/history.sqlite");
  if (!history_->error().empty()) log_->Line(history_->error());
  SetListening(true);
  // The pool and runner come last, once the names folder and history they are handed exist.
  pool_ = std::make_unique<WorkPool>(config_.max_threads, static_cast<size_t>(config_.max_queue));
  RequestRunnerEnvironment run;
  run.config = &config_;
  run.engine = engine_;
  run.descriptors = descriptors_;
  run.log = log_;
  run.pool = pool_.get();
  run.names_folder = names_folder_;
  run.history = history_.get();
  runner_ = std::make_unique<RequestRunner>(std::move(run));
  return true;
}

void Server::SetListening(bool on) {
  // epoll fails when asked to add a descriptor it already holds or delete one it does not, so the
  // flag guards each direction.
  if (on == listening_) return;
  listening_ = on;
  const int op = on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL;
  if (listeners_.local_fd() >= 0) EpollSet(epoll_.get(), op, listeners_.local_fd(), EPOLLIN, kLocalTag);
  if (listeners_.tcp_fd() >= 0) EpollSet(epoll_.get(), op, listeners_.tcp_fd(), EPOLLIN, kTcpTag);
}

int Server::Run() {
  started_ = SteadyClock::now();
  if (notify) notify("READY=1");
  log_->Line("ready: " + engine_->Current()->version);
  auto last_check = SteadyClock::now();
  auto last_self_check = SteadyClock::now();
  struct epoll_event events[64];
  while (!stopping_) {
    // The 250 ms timeout lets timeouts, parked requests and change checks run even when no
    // descriptor is ready.
    const int n = epoll_wait(epoll_.get(), events, 64, 250);
    for (int i = 0; i < n && !stopping_; ++i) {
      const uint64_t tag = events[i].data.u64;
      if (tag == kWakeTag) {
        uint64_t count;
        // The eventfd only wakes the loop; reading until it is empty resets its count.
        while (read(wake_.get(), &count, sizeof(count)) > 0) {
        }
      } else if (tag == kSignalTag) {
        struct signalfd_siginfo si;
        while (read(signals_.get(), &si, sizeof(si)) == sizeof(si)) {
          if (si.ssi_signo == SIGUSR2) {
            StartReload();
          } else if (si.ssi_signo == SIGHUP) {
            log_->Reopen();
            log_->Line("log opened again");
          } else {
            // Only SIGINT and SIGTERM reach this branch, because ServiceSignals holds just four
            // signals.
            log_->Line(std::string("stopping on ") + (si.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM"));
            stopping_ = true;
          }
        }
      } else if (tag == kWatchTag) {
        watcher_.Take(SteadyClock::now());
      } else if (tag == kLocalTag || tag == kTcpTag) {
        Accept(tag == kLocalTag ? listeners_.local_fd() : listeners_.tcp_fd(), tag == kLocalTag);
      } else {
        const auto it = clients_.find(tag);
        if (it == clients_.end()) continue;
        Client& c = *it->second;
        if (events[i].events & EPOLLERR) {
          Close(c.id);
          continue;
        }
        // A hang-up is read too: recvmsg then returns 0, and the connection is told its input
        // ended.
        if (events[i].events & (EPOLLIN | EPOLLHUP)) Read(c);
        // Read or Write may have closed the client, so its entry is looked up again before each
        // next step.
        if (clients_.count(tag) && (events[i].events & EPOLLOUT)) Write(c);
        if (clients_.count(tag)) Update(c);
      }
    }
    TakeMessages();
    RetryParked();
    if (SteadyClock::now() - last_check >= std::chrono::milliseconds(250)) {
      CheckTimeouts();
      last_check = SteadyClock::now();
    }
    // A signature set changed on disk (freshclam) is swapped in as RELOAD does: once its
    // folders have been quiet for a moment, or at the SelfCheck interval. A change seen
    // while a reload runs is looked at after it.
    if (!reloading_ && watcher_.Due(SteadyClock::now())) {
      if (engine_->SignaturesChanged()) {
        log_->Line("the signature set changed on disk; reloading");
        StartReload();
      }
    }
    if (config_.self_check > 0 && SteadyClock::now() - last_self_check >= std::chrono::seconds(config_.self_check)) {
      last_self_check = SteadyClock::now();
      if (!reloading_ && engine_->SignaturesChanged()) {
        log_->Line("the signature set changed; reloading");
        StartReload();
      }
    }
  }
  Stop();
  return 0;
}

void Server::Accept(int listen_fd, bool local) {
  for (;;) {
    // At max_connections the listeners leave the epoll set, and further peers wait in the kernel's
    // backlog until Close brings the count below the limit.
    if (clients_.size() >= static_cast<size_t>(config_.max_connections)) {
      SetListening(false);
      return;
    }
    // Accepting repeats until accept4 fails, normally with EAGAIN once the backlog is empty.
    UniqueFd fd(accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.valid()) return;
    Connection::Limits limits;
    limits.max_command_length = static_cast<size_t>(config_.max_command_length);
    limits.stream_max_length = static_cast<uint64_t>(config_.stream_max_length);
    limits.max_outstanding = std::min<size_t>(64, static_cast<size_t>(config_.max_queue));
    // Only local clients may pass descriptors; TCP clients get no room for any.
    limits.max_pending_fds = local ? kFdsPerRead : 0;
    // Client ids start at kFirstClient, so they never equal a fixed tag.
    const uint64_t id = kFirstClient + next_client_++;
    auto c = std::make_unique<Client>(id, std::move(fd), local, limits, &streams_);
    if (local) c->peer = ReadPeerCredentials(c->fd.get());
    c->last_input = c->last_output = SteadyClock::now();
    c->events = EPOLLIN;
    EpollSet(epoll_.get(), EPOLL_CTL_ADD, c->fd.get(), c->events, id);
    clients_.emplace(id, std::move(c));
  }
}

void Server::Read(Client& c) {
  char buf[65536];
  // There is room for kFdsPerRead descriptors per recvmsg, and MSG_CMSG_CLOEXEC keeps received
  // descriptors from passing to executed children.
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int) * kFdsPerRead)];
  struct iovec iov {buf, sizeof(buf)};
  struct msghdr msg {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  const ssize_t n = recvmsg(c.fd.get(), &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Close(c.id);
    return;
  }
  std::vector<UniqueFd> fds;
  for (struct cmsghdr* h = CMSG_FIRSTHDR(&msg); h; h = CMSG_NXTHDR(&msg, h)) {
    if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(h) + i * sizeof(int), sizeof(int));
      fds.emplace_back(fd);
    }
  }
  // Descriptors arriving on a TCP socket are discarded instead of being handed to the connection.
  if (!c.local) fds.clear();
  std::vector<Request> ready;
  // End of input is a zero-byte read with no descriptors; a message carrying only descriptors
  // still counts as input.
  if (n == 0 && fds.empty()) {
    c.conn.ReceiveEnd(&ready);
  } else {
    c.last_input = SteadyClock::now();
    c.conn.Receive(std::string_view(buf, static_cast<size_t>(n)), std::move(fds), &ready);
  }
  Dispatch(c, std::move(ready));
}

void Server::Write(Client& c) {
  std::string& out = c.conn.output();
  if (out.empty()) return;
  // A send may take only part of the output; the rest stays for the next EPOLLOUT.
  const ssize_t n = send(c.fd.get(), out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Close(c.id);
    return;
  }
  out.erase(0, static_cast<size_t>(n));
  c.last_output = SteadyClock::now();
  {
    std::lock_guard lock(c.channel->mu);
    // Post charges each line its size plus 16, so subtracting sent bytes can go below zero, and
    // the clamp holds the count at 0. The notify lets workers blocked in Post continue.
    c.channel->queued = std::max<int64_t>(0, c.channel->queued - n);
  }
  c.channel->drained.notify_all();
}

void Server::Update(Client& c) {
  if (!c.conn.output().empty()) Write(c);
  if (!clients_.count(c.id)) return;
  // A connection that is done closes only once its last output is sent.
  if (c.conn.Done() && c.conn.output().empty()) {
    Close(c.id);
    return;
  }
  uint32_t want = 0;
  if (c.conn.WantsInput()) want |= EPOLLIN;
  if (!c.conn.output().empty()) want |= EPOLLOUT;
  if (want != c.events) {
    // Arming EPOLLOUT anew restarts last_output, so the idle limit counts from when the output
    // began waiting.
    if ((want & EPOLLOUT) && !(c.events & EPOLLOUT)) c.last_output = SteadyClock::now();
    c.events = want;
    EpollSet(epoll_.get(), EPOLL_CTL_MOD, c.fd.get(), want, c.id);
  }
}

void Server::Close(uint64_t id) {
  const auto it = clients_.find(id);
  if (it == clients_.end()) return;
  Client& c = *it->second;
  {
    // Marking the channel closed under its mutex and then notifying releases any worker waiting in
    // Post and makes later posts return false.
    std::lock_guard lock(c.channel->mu);
    c.channel->closed = true;
  }
  c.channel->drained.notify_all();
  epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, c.fd.get(), nullptr);
  subscribers_.RemoveClient(id);
  clients_.erase(it);
  // Once the count is below the connection limit again, the listeners are re-armed, except while
  // stopping.
  if (!stopping_ && clients_.size() < static_cast<size_t>(config_.max_connections)) SetListening(true);
}

void Server::Answer(Client& c, uint64_t request, const std::string& line) {
  c.conn.Reply(request, line);
  std::vector<Request> more;
  // Finishing a request may release requests the connection held back; those are dispatched at
  // once.
  c.conn.Finish(request, &more);
  Dispatch(c, std::move(more));
}

void Server::Dispatch(Client& c, std::vector<Request> ready) {
  for (Request& r : ready) {
    switch (r.kind) {
      case CommandKind::kPing:
        Answer(c, r.id, "PONG");
        break;
      case CommandKind::kVersion:
        Answer(c, r.id, engine_->Current()->version);
        break;
      case CommandKind::kVersionCommands:
        Answer(c, r.id, engine_->Current()->version + "| COMMANDS: " + CommandNames());
        break;
      case CommandKind::kStats:
        Answer(c, r.id, Stats());
        break;
      case CommandKind::kOnAccessStatus: {
        std::string status = on_access_ ? on_access_->Status() : std::string("on-access: off\n");
        // The status text ends in a newline, as the off text shows, and that newline is dropped
        // before the reply.
        status.pop_back();
        Answer(c, r.id, status);
        break;
      }
      case CommandKind::kSubscribe: {
        // Stays open: each on-access detection is one more reply.
        c.conn.Reply(r.id, "SUBSCRIBED");
        subscribers_.Add({c.id, r.id, c.channel, c.peer, c.local});
        break;
      }
      case CommandKind::kReload:
        // RELOAD and SHUTDOWN need a peer that PeerMayControl accepts, given its credentials,
        // whether it is local, and the socket's group.
        if (!PeerMayControl(c.peer, c.local, listeners_.socket_gid())) {
          Answer(c, r.id, "RELOAD: Access denied. ERROR");
          break;
        }
        Answer(c, r.id, "RELOADING");
        StartReload();
        break;
      case CommandKind::kShutdown:
        if (!PeerMayControl(c.peer, c.local, listeners_.socket_gid())) {
          Answer(c, r.id, "SHUTDOWN: Access denied. ERROR");
          break;
        }
        log_->Line("stopping on SHUTDOWN from uid " + std::to_string(c.peer.uid));
        // Setting stopping_ ends Run's loop after this round, and the events left in this round
        // are skipped.
        stopping_ = true;
        {
          std::vector<Request> none;
          c.conn.Finish(r.id, &none);  // no reply: the connection closes with the service
        }
        break;
      default: {
        auto shared = std::make_shared<Request>(std::move(r));
        // Once anything is parked, new requests queue behind it, so the pool receives them in
        // arrival order. A full pool also parks the request.
        if (!parked_.empty() || !Submit(c.id, shared)) parked_.push_back({c.id, shared});
      }
    }
  }
}

bool Server::Submit(uint64_t client, const std::shared_ptr<Request>& r) {
  const auto it = clients_.find(client);
  // Returning true lets RetryParked drop the request of a client that is gone.
  if (it == clients_.end()) return true;  // gone: nothing to run
  Client& c = *it->second;
  // The task captures the channel and ids by value, not the Client, because the loop may erase the
  // Client while the task runs. It stops early when the channel closes or the service stops, and
  // it always ends with a finished message so the loop finishes the request.
  return pool_->TrySubmit([this, channel = c.channel, client, peer = c.peer, local = c.local, r] {
    runner_->Run(
        *r, peer, local, [&](const ScanReply& reply) { Post(channel, client, r->id, ReplyText(reply), false); },
        [&] { return channel->closed.load() || stopping_.load(); });
    Post(channel, client, r->id, std::string(), true);
  });
}

void Server::RetryParked() {
  while (!parked_.empty()) {
    // A refused submit stops the retries and keeps the rest in order for the next round.
    if (!Submit(parked_.front().client, parked_.front().request)) return;
    parked_.pop_front();
  }
}

bool Server::Post(const std::shared_ptr<Channel>& channel, uint64_t client, uint64_t request, std::string line,
                  bool finished, bool wait) {
  // Finished messages skip the byte accounting, so the loop always learns that a request ended.
  if (!finished) {
    std::unique_lock lock(channel->mu);
    // Each line counts its length plus 16, so 40 bytes add 56. The check only asks that the count
    // be below max_reply_buffer, so one line may take it past that limit.
    const auto fits = [&] { return channel->closed.load() || channel->queued < config_.max_reply_buffer; };
    if (wait) {
      channel->drained.wait(lock, fits);
    } else if (!fits()) {
      // Without wait, a full channel drops the line. Publish uses this so that a slow subscriber
      // cannot hold up on-access.
      return false;
    }
    if (channel->closed) return false;
    channel->queued += static_cast<int64_t>(line.size()) + 16;
  }
  {
    std::lock_guard lock(messages_mu_);
    messages_.push_back({client, request, std::move(line), finished});
  }
  const uint64_t one = 1;
  // Writing 1 to the eventfd wakes the loop's epoll_wait to take the message.
  [[maybe_unused]] ssize_t w = write(wake_.get(), &one, sizeof(one));
  return true;
}

void Server::SetOnAccess(OnAccess* on_access) {
  on_access_ = on_access;
  // Each detection the on-access side reports goes through Publish.
  if (on_access_) on_access_->on_detection = [this](const OnAccessDetection& d) { Publish(d); };
}

void Server::Publish(const OnAccessDetection& d) {
  // Each detection is recorded in the history, then sent to each subscriber as one more line
  // without waiting.
  HistoryRecorder(history_.get(), SystemClock())
      .RecordDetection(ScanKind::kOnAccess, d.host_path, d.name, HistoryActionOf(d.action, d.denied));
  subscribers_.Publish(d, [this](const Subscribers::Subscriber& to, const std::string& line) {
    Post(to.channel, to.client, to.request, line, false, false);
  });
}

void Server::TakeMessages() {
  std::vector<Message> taken;
  {
    std::lock_guard lock(messages_mu_);
    // Swapping the list out holds the mutex only for the swap, so workers are not blocked while
    // the lines are applied.
    taken.swap(messages_);
  }
  std::vector<uint64_t> touched;
  for (Message& m : taken) {
    const auto it = clients_.find(m.client);
    if (it == clients_.end()) continue;
    Client& c = *it->second;
    if (m.finished) {
      std::vector<Request> more;
      c.conn.Finish(m.request, &more);
      Dispatch(c, std::move(more));
    } else {
      c.conn.Reply(m.request, m.line);
    }
    // The check against the last entry drops runs of the same client, and sort and unique remove
    // the rest. Each client is therefore updated once, after all its lines.
    if (touched.empty() || touched.back() != m.client) touched.push_back(m.client);
  }
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (uint64_t id : touched) {
    const auto it = clients_.find(id);
    if (it != clients_.end()) Update(*it->second);
  }
}

void Server::CheckTimeouts() {
  const auto now = SteadyClock::now();
  const auto read_limit = std::chrono::seconds(config_.command_read_timeout);
  const auto idle_limit = std::chrono::seconds(config_.idle_timeout);
  std::vector<uint64_t> ids;
  // Ids are copied first because Close erases from clients_ during the walk.
  for (const auto& [id, c] : clients_) ids.push_back(id);
  for (uint64_t id : ids) {
    const auto it = clients_.find(id);
    if (it == clients_.end()) continue;
    Client& c = *it->second;
    if (!c.conn.output().empty() && now - c.last_output > idle_limit) {
      Close(id);  // the client does not read its replies
      continue;
    }
    // A half-read command gets command_read_timeout. A connection waiting for its next command
    // gets idle_timeout inside a session, where running out closes it, and command_read_timeout
    // otherwise.
    if (c.conn.Partial() && now - c.last_input > read_limit) {
      c.conn.ReadTimedOut();
    } else if (c.conn.Waiting() && now - c.last_input > (c.conn.InSession() ? idle_limit : read_limit)) {
      if (c.conn.InSession()) {
        Close(id);
        continue;
      }
      c.conn.ReadTimedOut();
    }
    Update(c);
  }
}

void Server::StartReload() {
  // exchange lets only one reload run at a time. The finished previous thread is joined before its
  // std::thread is replaced, because assigning over a joinable thread would terminate the program.
  if (reloading_.exchange(true)) return;
  if (reloader_.joinable()) reloader_.join();
  reloader_ = std::thread([this] {
    if (notify) notify("RELOADING=1");
    std::string error;
    if (engine_->Load(&error)) {
      if (on_access_) on_access_->ClearIgnoreMarks();
      log_->Line("database reloaded: " + engine_->Current()->version);
    } else {
      log_->Line("reload failed, the loaded database stays: " + error);
    }
#if defined(__GLIBC__)
    // What compiling a changed set took from the heap goes back to the system, so that the
    // service does not keep a reload's peak for the rest of its run.
    malloc_trim(0);
#endif
    if (notify) notify("READY=1");
    // reloading_ is cleared last, so Run's watcher and SelfCheck checks wait until this load has
    // ended.
    reloading_ = false;
  });
}

std::string Server::Stats() const {
  ServiceFigures f;
  f.busy_threads = pool_->busy();
  f.threads = pool_->threads();
  f.idle_timeout = config_.idle_timeout;
  f.queued = pool_->queued();
  f.clients = clients_.size();
  f.parked = parked_.size();
  // Uptime counts from the start of Run on the steady clock.
  f.uptime_seconds = std::chrono::duration<double>(SteadyClock::now() - started_).count();
  return StatsReply(f);
}

void Server::Stop() {
  if (notify) notify("STOPPING=1");
  if (on_access_) on_access_->Stop();  // every permission event allowed first
  // Whatever happens below, the service is gone within two seconds.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    _exit(0);
  }).detach();
  SetListening(false);
  listeners_.Close();
  // Closed channels release workers blocked in Post and refuse their later lines, so the
  // TakeMessages below only moves lines posted before this point.
  for (auto& [id, c] : clients_) {
    std::lock_guard lock(c->channel->mu);
    c->channel->closed = true;
    c->channel->drained.notify_all();
  }
  // The replies already made go out to clients that read them; the rest is cut.
  TakeMessages();
  for (auto& [id, c] : clients_) {
    // Each client gets one nonblocking send; whatever the socket does not take is lost when
    // clients_ is cleared.
    if (!c->conn.output().empty()) send(c->fd.get(), c->conn.output().data(), c->conn.output().size(),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  clients_.clear();
  pool_.reset();
  if (reloader_.joinable()) reloader_.join();
  RemoveNamesFolder();
  log_->Line("stopped");
}

}  // namespace zefo
