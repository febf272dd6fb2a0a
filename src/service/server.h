// zefod's event loop: it accepts on the listening sockets (Listeners), keeps one Connection
// per client, hands the requests that scan to the worker pool (RequestRunner), writes the
// replies back as clients read them, keeps the subscribers of on-access detections
// (Subscribers), times clients out, takes the signals that stop the service or reload its
// database, and reloads it when the signature set's folders change (SetWatcher).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/exclusions.h"
#include "history/scan_history.h"
#include "service/config.h"
#include "service/connection.h"
#include "service/descriptor_file_system.h"
#include "service/on_access.h"
#include "service/listeners.h"
#include "service/peer_identity.h"
#include "service/reply_channel.h"
#include "service/request_runner.h"
#include "service/scan_engine.h"
#include "service/set_watcher.h"
#include "service/service_log.h"
#include "service/stream_store.h"
#include "service/subscribers.h"
#include "platform/unique_fd.h"
#include "service/work_pool.h"

namespace zefo {

class Server {
 public:
  // descriptors: the file system under the engine's file access, for descriptor scans.
  Server(const ServiceConfig& config, ScanEngine* engine, DescriptorFileSystem* descriptors, ServiceLog* log);
  ~Server();

  // Creates the sockets (the local one with its mode and group). False with *error.
  bool Listen(std::string* error);
  // Serves until SIGTERM, SIGINT or SHUTDOWN; SIGUSR2 reloads, SIGHUP opens the log again. The signals must be blocked in
  // every thread (BlockServiceSignals) before the server is made. Returns the exit status.
  int Run();

  // On-access protection, when it runs: its detections go to subscribers, its marks are
  // cleared on reload, and it stops first.
  void SetOnAccess(OnAccess* on_access);
  // From an on-access worker: the detection to every subscriber that could read the file.
  void Publish(const OnAccessDetection& d);

  // Called once the service is ready (the socket answers) and at each reload's end.
  std::function<void(const std::string& state)> notify;

 private:
  using Channel = ReplyChannel;
  struct Client {
    uint64_t id;
    UniqueFd fd;
    bool local;  // a local socket (descriptors can be passed, the peer is known)
    PeerCredentials peer;
    Connection conn;
    std::shared_ptr<Channel> channel;
    std::chrono::steady_clock::time_point last_input, last_output;
    uint32_t events = 0;  // the epoll interest now
    Client(uint64_t i, UniqueFd f, bool l, Connection::Limits limits, StreamStore* streams)
        : id(i), fd(std::move(f)), local(l), conn(limits, streams), channel(std::make_shared<Channel>()) {}
  };
  struct Message {
    uint64_t client, request;
    std::string line;
    bool finished;
  };
  struct Parked {
    uint64_t client;
    std::shared_ptr<Request> request;
  };

  void Accept(int listen_fd, bool local);
  void Read(Client& c);
  void Write(Client& c);
  void Update(Client& c);  // epoll interest; closes a finished client
  void Close(uint64_t id);
  void Dispatch(Client& c, std::vector<Request> ready);
  void Answer(Client& c, uint64_t request, const std::string& line);
  bool Submit(uint64_t client, const std::shared_ptr<Request>& r);
  // From a worker: one reply line, or the request's end; waits while the client's replies pile up.
  // Without wait, a line that does not fit the client's reply buffer is dropped (false).
  bool Post(const std::shared_ptr<Channel>& channel, uint64_t client, uint64_t request, std::string line,
            bool finished, bool wait = true);
  void TakeMessages();
  void RetryParked();
  void CheckTimeouts();
  void StartReload();
  void Stop();
  std::string Stats() const;
  void SetListening(bool on);
  void RemoveNamesFolder();

  const ServiceConfig config_;
  ScanEngine* const engine_;
  DescriptorFileSystem* const descriptors_;
  ServiceLog* const log_;
  const std::string streams_folder_;
  TempStreamStore streams_;
  std::string names_folder_;  // private: where streams are named for their checks
  Listeners listeners_;
  UniqueFd epoll_, signals_, wake_;
  bool listening_ = false;
  std::atomic<bool> stopping_{false};
  uint64_t next_client_ = 1;
  std::map<uint64_t, std::unique_ptr<Client>> clients_;
  std::deque<Parked> parked_;
  std::mutex messages_mu_;
  std::vector<Message> messages_;
  std::thread reloader_;
  std::atomic<bool> reloading_{false};
  std::unique_ptr<WorkPool> pool_;
  std::unique_ptr<ScanHistory> history_;  // the service's scans and on-access detections
  std::unique_ptr<RequestRunner> runner_;
  OnAccess* on_access_ = nullptr;
  Subscribers subscribers_;
  SetWatcher watcher_;  // the signature set's folders
  std::chrono::steady_clock::time_point started_;
};

// Blocks the signals the server takes through its loop (call before any thread starts).
void BlockServiceSignals();

}  // namespace zefo
