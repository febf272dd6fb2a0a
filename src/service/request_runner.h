// Runs the requests that scan (INSTREAM, FILDES and the path commands) on a worker: with the
// current database, reading files as the peer may (HowServiceReadsFor), each reply typed and
// handed on in order, detections written to the log, a path command's scan recorded in the
// history.
#pragma once

#include <functional>
#include <string>

#include "history/scan_history.h"
#include "service/config.h"
#include "service/connection.h"
#include "service/descriptor_file_system.h"
#include "service/peer_identity.h"
#include "service/scan_engine.h"
#include "service/scan_reply.h"
#include "service/service_log.h"
#include "service/work_pool.h"

namespace zefo {

struct RequestRunnerEnvironment {
  const ServiceConfig* config = nullptr;
  ScanEngine* engine = nullptr;
  DescriptorFileSystem* descriptors = nullptr;  // under the engine's file access
  ServiceLog* log = nullptr;
  WorkPool* pool = nullptr;  // MULTISCAN spreads over it
  std::string names_folder;  // private: where streams are named for their checks
  ScanHistory* history = nullptr;
};

class RequestRunner {
 public:
  explicit RequestRunner(RequestRunnerEnvironment env) : env_(std::move(env)) {}

  // Runs one request for a peer. reply: each reply, from this thread or the pool's workers;
  // cancelled: the client is gone or the service stops. Returns when every reply is given.
  void Run(const Request& r, const PeerCredentials& peer, bool local, const std::function<void(const ScanReply&)>& reply,
           const std::function<bool()>& cancelled) const;

 private:
  RequestRunnerEnvironment env_;
};

}  // namespace zefo
