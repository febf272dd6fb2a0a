// The service's workers lent to one request's check pool (MULTISCAN): a chunk of files is a
// task of the request's group, taken by an idle worker, which reads with the client's
// identity while it checks the chunk and gives it back after.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "scan/check_pool.h"
#include "service/peer_identity.h"
#include "service/work_pool.h"

namespace zefo {

class WorkerHelpers : public CheckHelpers {
 public:
  // identity: what the workers take for each task; null: they read as the service. Made
  // on the request's own thread (a worker of pool), which has the identity already.
  WorkerHelpers(WorkPool* pool, const PeerCredentials* identity);
  ~WorkerHelpers() override { Join(); }

  // Every worker but the request's own.
  int count() const override { return count_; }
  void Run(std::function<void()> task) override;
  // Tasks no worker has taken by now are dropped.
  void Join() override;

 private:
  WorkPool::Group group_;
  const PeerCredentials* const identity_;
  const std::thread::id owner_;  // the request's thread: it has the identity already
  const int count_;
  std::atomic<bool> closed_{false};
};

}  // namespace zefo
