/*
 * Reads a local socket peer's credentials and lets one thread take on another identity for file
 * access. ReadPeerCredentials fills pid, uid, gid and groups from the socket, falling back to the
 * user database for the groups. FsIdentityScope saves the thread's fsuid, fsgid and groups, sets
 * the peer's, and puts the saved ones back on destruction. HowServiceReadsFor, PeerMayRead and
 * PeerMayControl apply the rules on top of these.
 */
#include "service/peer_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zefo {
namespace {

// The raw system calls: they change only the calling thread (the C library's wrappers of
// setgroups change every thread of the process).
uid_t ThreadFsUid(uid_t uid) { return static_cast<uid_t>(syscall(SYS_setfsuid, uid)); }
// setfsgid returns the previous value; passing -1 reads it without changing it.
gid_t ThreadFsGid(gid_t gid) { return static_cast<gid_t>(syscall(SYS_setfsgid, gid)); }
bool ThreadGroups(const std::vector<gid_t>& groups) {
  return syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) == 0;
}
// The first call with size 0 only counts; if the second returns another count, the list is dropped
// and an empty vector returned.
std::vector<gid_t> CurrentThreadGroups() {
  const long n = syscall(SYS_getgroups, 0, nullptr);
  std::vector<gid_t> groups(n > 0 ? n : 0);
  if (n > 0 && syscall(SYS_getgroups, n, groups.data()) != n) groups.clear();
  return groups;
}

// Falls back to the primary group alone when the user is unknown or the list cannot be read;
// getgrouplist sets n to the needed count when 64 is too few, so one resize and retry is made.
std::vector<gid_t> GroupsOfUser(uid_t uid, gid_t gid) {
  struct passwd pw, *found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) return {gid};
  int n = 64;
  std::vector<gid_t> groups(n);
  if (getgrouplist(pw.pw_name, gid, groups.data(), &n) < 0) {
    groups.resize(n);
    if (getgrouplist(pw.pw_name, gid, groups.data(), &n) < 0) return {gid};
  }
  groups.resize(n);
  return groups;
}

}  // namespace

PeerCredentials ReadPeerCredentials(int socket_fd) {
  PeerCredentials who;
  struct ucred cred;
  socklen_t len = sizeof(cred);
  // A failed or short read leaves who.known false and every id zero.
  if (getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return who;
  who.known = true;
  who.pid = cred.pid;
  who.uid = cred.uid;
  who.gid = cred.gid;
#ifdef SO_PEERGROUPS
  std::vector<gid_t> groups(64);
  socklen_t glen = groups.size() * sizeof(gid_t);
  int r = getsockopt(socket_fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen);
  // ERANGE means the buffer was too small and glen now holds the size needed; one extra slot is
  // added before the retry.
  if (r != 0 && errno == ERANGE) {
    groups.resize(glen / sizeof(gid_t) + 1);
    glen = groups.size() * sizeof(gid_t);
    r = getsockopt(socket_fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen);
  }
  if (r == 0) {
    groups.resize(glen / sizeof(gid_t));
    who.groups = groups;
    return who;
  }
#endif
  // Without SO_PEERGROUPS, or when it failed, the groups come from the user database.
  who.groups = GroupsOfUser(who.uid, who.gid);
  return who;
}

PeerCredentials NobodyCredentials() {
  PeerCredentials who;
  who.known = true;
  // Kept when the user database has no "nobody" entry; either way the only group is the primary
  // one.
  who.uid = 65534;
  who.gid = 65534;
  struct passwd pw, *found = nullptr;
  std::vector<char> buf(16384);
  if (getpwnam_r("nobody", &pw, buf.data(), buf.size(), &found) == 0 && found) {
    who.uid = pw.pw_uid;
    who.gid = pw.pw_gid;
  }
  who.groups = {who.gid};
  return who;
}

FsIdentityScope::FsIdentityScope(const PeerCredentials& who)
    : old_uid_(ThreadFsUid(static_cast<uid_t>(-1))),
      old_gid_(ThreadFsGid(static_cast<gid_t>(-1))),
      old_groups_(CurrentThreadGroups()) {
  // Groups and group first: the user change gives up the rights to change them.
  if (!ThreadGroups(who.groups)) return;
  ThreadFsGid(who.gid);
  ThreadFsUid(who.uid);
  // The set calls report no error, so ok_ reads both ids back with -1; a failed setgroups returns
  // earlier, leaving ok_ false.
  ok_ = ThreadFsGid(static_cast<gid_t>(-1)) == who.gid && ThreadFsUid(static_cast<uid_t>(-1)) == who.uid;
}

// The constructor's order reversed: the user first, so by the same rule the rights to change group
// and groups are back before they are restored.
FsIdentityScope::~FsIdentityScope() {
  ThreadFsUid(old_uid_);
  ThreadFsGid(old_gid_);
  ThreadGroups(old_groups_);
}

PeerReading HowServiceReadsFor(const PeerCredentials& peer, bool local, PeerCredentials* identity) {
  const uid_t service = geteuid();
  // Root or the service's own uid over a local, known socket reads as the service; for example a
  // service running as uid 1000 serves a peer of uid 1000 directly.
  if (local && peer.known && (peer.uid == 0 || peer.uid == service)) return PeerReading::kAsService;
  if (service != 0) return PeerReading::kNothing;
  *identity = local && peer.known ? peer : NobodyCredentials();
  return PeerReading::kAsPeer;
}

bool PeerMayRead(const PeerCredentials& peer, bool local, const std::string& host_path) {
  // Tested before the rule so that, unlike HowServiceReadsFor, a remote or unknown peer is refused
  // even by a root service.
  if (!local || !peer.known) return false;
  PeerCredentials who;
  switch (HowServiceReadsFor(peer, local, &who)) {
    case PeerReading::kAsService: return true;
    case PeerReading::kNothing: return false;
    case PeerReading::kAsPeer: break;
  }
  FsIdentityScope as(who);
  // The identity is held only for the faccessat call and given back when as goes out of scope.
  return as.ok() && faccessat(AT_FDCWD, host_path.c_str(), R_OK, AT_EACCESS) == 0;
}

bool PeerMayControl(const PeerCredentials& peer, bool local, gid_t socket_gid) {
  if (!local || !peer.known) return false;
  // Group membership counts by the primary gid or by any supplementary group.
  if (peer.uid == 0 || peer.uid == geteuid() || peer.gid == socket_gid) return true;
  return std::find(peer.groups.begin(), peer.groups.end(), socket_gid) != peer.groups.end();
}

}  // namespace zefo
