/*
 * Keeps the SUBSCRIBE list under a mutex and sends each detection's line to every subscriber that
 * PeerMayRead allows.
 */
#include "service/subscribers.h"

#include <algorithm>

#include "service/on_access_subscriber.h"

namespace zefo {

void Subscribers::Add(Subscriber s) {
  std::lock_guard lock(mu_);
  subscribers_.push_back(std::move(s));
}

void Subscribers::RemoveClient(uint64_t client) {
  std::lock_guard lock(mu_);
  std::erase_if(subscribers_, [client](const Subscriber& s) { return s.client == client; });
}

void Subscribers::Publish(const OnAccessDetection& d,
                          const std::function<void(const Subscriber& to, const std::string& line)>& post) const {
  std::vector<Subscriber> now;
  {
    std::lock_guard lock(mu_);
    // Copying the list lets PeerMayRead and post run without the lock, so Add and RemoveClient are
    // not held up.
    now = subscribers_;
  }
  const std::string line = OnAccessLine(d);
  for (const Subscriber& s : now) {
    if (PeerMayRead(s.peer, s.local, d.host_path)) post(s, line);
  }
}

}  // namespace zefo
