/*
 * Checks the read rule against the effective uid of the process running the test, so the expected
 * readings differ when it runs as root, and the control rule against a fixed socket group 999.
 */
#include "service/peer_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace zefo {
namespace {

PeerCredentials Peer(uid_t uid, gid_t gid, std::vector<gid_t> groups = {}) {
  PeerCredentials p;
  p.known = true;
  p.uid = uid;
  p.gid = gid;
  p.groups = std::move(groups);
  return p;
}

TEST(PeerRuleTest, WhoReadsAsTheServiceAndWhoWithItsOwnIdentity) {
  const uid_t me = geteuid();
  const bool root = me == 0;
  // Adding 4242 gives a uid that is neither the test's own nor root, even when the test runs as
  // root.
  const uid_t other = me + 4242;
  const struct {
    PeerCredentials peer;
    bool local;
    PeerReading reading;
  } cases[] = {
      {Peer(0, 0), true, PeerReading::kAsService},
      {Peer(me, 0), true, PeerReading::kAsService},
      {Peer(other, 4242), true, root ? PeerReading::kAsPeer : PeerReading::kNothing},
      {Peer(0, 0), false, root ? PeerReading::kAsPeer : PeerReading::kNothing},  // TCP: nobody
      {PeerCredentials{}, true, root ? PeerReading::kAsPeer : PeerReading::kNothing},
  };
  for (const auto& c : cases) {
    PeerCredentials who;
    EXPECT_EQ(HowServiceReadsFor(c.peer, c.local, &who), c.reading) << c.peer.uid << " local " << c.local;
    // For kAsPeer the identity must be the peer's own when local and known, else nobody's.
    if (c.reading == PeerReading::kAsPeer) {
      EXPECT_EQ(who.uid, c.local && c.peer.known ? c.peer.uid : NobodyCredentials().uid);
    }
  }
  // Subscribers whose identity cannot be told hear of nothing; the service's own user of all.
  EXPECT_FALSE(PeerMayRead(Peer(0, 0), false, "/"));
  EXPECT_FALSE(PeerMayRead(PeerCredentials{}, true, "/"));
  // The service's own user is answered true before any access check, so even a missing path
  // passes.
  EXPECT_TRUE(PeerMayRead(Peer(me, 0), true, "/nonexistent-file-is-still-told"));
}

TEST(PeerRuleTest, ControlIsForRootTheServiceUserAndTheSocketGroup) {
  const uid_t other = geteuid() + 4242;
  EXPECT_TRUE(PeerMayControl(Peer(0, 0), true, 999));
  EXPECT_TRUE(PeerMayControl(Peer(geteuid(), 5), true, 999));
  EXPECT_TRUE(PeerMayControl(Peer(other, 999), true, 999));
  // 999 among the supplementary groups is enough, while the primary gid 5 is not the socket's.
  EXPECT_TRUE(PeerMayControl(Peer(other, 5, {7, 999}), true, 999));
  EXPECT_FALSE(PeerMayControl(Peer(other, 5, {7}), true, 999));
  EXPECT_FALSE(PeerMayControl(Peer(0, 0), false, 999));  // TCP
  EXPECT_FALSE(PeerMayControl(PeerCredentials{}, true, 999));
}

}  // namespace
}  // namespace zefo
