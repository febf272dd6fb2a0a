/*
 * Runs a request's check tasks through a pool Group, taking the client's identity on every thread
 * but the request's own.
 */
#include "service/worker_helpers.h"

#include <memory>

namespace zefo {

WorkerHelpers::WorkerHelpers(WorkPool* pool, const PeerCredentials* identity)
    : group_(pool), identity_(identity), owner_(std::this_thread::get_id()), count_(pool->threads() - 1) {}

void WorkerHelpers::Run(std::function<void()> task) {
  group_.Run([this, task = std::move(task)] {
    // After Join, tasks still queued return at once, so the wait ends promptly.
    if (closed_.load()) return;
    std::unique_ptr<FsIdentityScope> as;
    if (identity_ && std::this_thread::get_id() != owner_) {
      as = std::make_unique<FsIdentityScope>(*identity_);
      if (!as->ok()) return;  // the chunk stays for another thread
    }
    task();
  });
}

void WorkerHelpers::Join() {
  closed_.store(true);
  group_.Wait();
}

}  // namespace zefo
