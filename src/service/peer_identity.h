// Who is on the other end of a local socket, and file access with that identity: a scan for a
// client opens only what the client could open itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zefo {

struct PeerCredentials {
  bool known = false;  // false for a peer whose identity the socket cannot tell (TCP)
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
};

// The credentials of a local socket's peer (SO_PEERCRED, SO_PEERGROUPS or the user's groups).
PeerCredentials ReadPeerCredentials(int socket_fd);

// The credentials of the user "nobody", for peers whose identity is unknown.
PeerCredentials NobodyCredentials();

// For the calling thread only, file-system accesses use the given identity (fsuid, fsgid and
// supplementary groups) until the scope ends; then the thread's identity before it returns.
// Needs the capabilities to change them (root); ok() says whether the identity took.
class FsIdentityScope {
 public:
  explicit FsIdentityScope(const PeerCredentials& who);
  ~FsIdentityScope();
  FsIdentityScope(const FsIdentityScope&) = delete;
  FsIdentityScope& operator=(const FsIdentityScope&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  uid_t old_uid_;
  gid_t old_gid_;
  std::vector<gid_t> old_groups_;
};

// The rule of what the service reads for a peer, so that no client learns of a file it could
// not read itself: a local peer known to be root, or to be the service's own user, reads as
// the service does; for anyone else a service running as root reads with the peer's
// identity (nobody's when the peer cannot be told, as over TCP); a service that is not root
// reads nothing for another user.
enum class PeerReading { kAsService, kAsPeer, kNothing };
// How the service reads for a peer; *identity is what kAsPeer takes (FsIdentityScope).
PeerReading HowServiceReadsFor(const PeerCredentials& peer, bool local, PeerCredentials* identity);
// Whether a peer could read the file at a host path itself, by that rule; never for a peer
// whose identity cannot be told. The check takes the peer's identity on the calling thread
// and gives it back.
bool PeerMayRead(const PeerCredentials& peer, bool local, const std::string& host_path);

// May stop the service and reload its database: a local peer known to be root, the
// service's own user, or of the socket's group.
bool PeerMayControl(const PeerCredentials& peer, bool local, gid_t socket_gid);

}  // namespace zefo
