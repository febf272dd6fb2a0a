// The clients that asked to hear of on-access detections (SUBSCRIBE). Each hears of the
// files it could read itself (PeerMayRead). Thread-safe: the loop adds and removes, the
// on-access workers publish.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/on_access.h"
#include "service/peer_identity.h"
#include "service/reply_channel.h"

namespace zefo {

class Subscribers {
 public:
  struct Subscriber {
    uint64_t client, request;
    std::shared_ptr<ReplyChannel> channel;
    PeerCredentials peer;
    bool local;
  };

  void Add(Subscriber s);
  // Every subscription of a client that went.
  void RemoveClient(uint64_t client);
  // The detection's line to every subscriber that could read the file, through post.
  void Publish(const OnAccessDetection& d,
               const std::function<void(const Subscriber& to, const std::string& line)>& post) const;

 private:
  mutable std::mutex mu_;
  std::vector<Subscriber> subscribers_;
};

}  // namespace zefo
