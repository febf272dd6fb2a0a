/*
 * Tests the start request format and the instance channel end to end. The decoder test feeds one
 * request a byte at a time, then runs a table of short inputs that must come out whole, unfinished
 * or broken. The channel tests run in a fresh temporary folder with the socket one level below it,
 * so Lock and Listen must create the private run folder. A server thread waits on the listening
 * descriptor and calls Receive, while the test thread plays the later start or a raw peer.
 */
#include "platform/linux/instance_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/linux/instance_request.h"

namespace zefo {
namespace {

using State = InstanceRequestDecoder::State;

TEST(InstanceRequestTest, DecodesWholeRequestsByteByByteAndRejectsBrokenOnes) {
  // The arguments contain a space, the '|', ',' and ':' characters and an empty string, so the
  // netstring lengths, not delimiters, must carry them.
  const std::vector<std::string> args = {"/S", "/home/ann/a b.exe|/home/ann/x,y:z|", ""};
  const std::string bytes = EncodeInstanceRequest(args);
  InstanceRequestDecoder d;
  // Every prefix short of the last byte must report kMore; the index is printed on failure.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) ASSERT_EQ(d.Feed(bytes.substr(i, 1)), State::kMore) << i;
  ASSERT_EQ(d.Feed(bytes.substr(bytes.size() - 1)), State::kDone);
  EXPECT_EQ(d.args(), args);
  EXPECT_EQ(d.Feed("x"), State::kBroken) << "bytes after a whole request";

  // The table covers zero arguments, a missing comma, trailing bytes, an empty or eight-digit
  // count, a count over kMaxInstanceRequestArgs, an over-long or negative length, a leading zero,
  // another protocol, and a cut-off magic.
  struct Case {
    std::string bytes;
    State state;
  } cases[] = {
      {"zefo-start 0\n", State::kDone},
      {"zefo-start 1\n2:ab,", State::kDone},
      {"zefo-start 1\n2:ab", State::kMore},
      {"zefo-start 1\n2:abc", State::kBroken},  // no comma after the bytes
      {"zefo-start 1\n2:ab,x", State::kBroken},
      {"zefo-start \n", State::kBroken},
      {"zefo-start 99999999\n", State::kBroken},
      {"zefo-start 5000\n", State::kBroken},  // more arguments than are taken
      {"zefo-start 1\n9999999:", State::kBroken},
      {"zefo-start 1\n-1:", State::kBroken},
      {"zefo-start 1\n02:ab,", State::kBroken},
      {"GET / HTTP/1.1\r\n", State::kBroken},
      {"zefo-st", State::kMore},
  };
  // Each case gets a fresh decoder, because a done or broken state sticks.
  for (const Case& c : cases) {
    InstanceRequestDecoder one;
    EXPECT_EQ(one.Feed(c.bytes), c.state) << c.bytes;
  }
}

class InstanceChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/zefo-instance-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The run folder does not exist yet, so Lock has to create it.
    path_ = dir_ + "/run/desktop.sock";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_, path_;
};

TEST_F(InstanceChannelTest, ALaterStartHandsItsArgumentsToTheRunningOne) {
  InstanceChannel running(path_);
  ASSERT_TRUE(running.Lock(1000));
  // Send before Listen must fail, because nothing is bound at the path yet.
  EXPECT_FALSE(running.Send({"/U"}, 500)) << "no program listens yet";
  const int fd = running.Listen();
  ASSERT_GE(fd, 0);
  // Releasing the start lock once listening lets the later start take it.
  running.Unlock();
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/run").c_str(), &st), 0);
  // The folder that Lock created must admit only its owner.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::vector<std::string> got;
  std::thread server([&] {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_TRUE(running.Receive(&got, 2000));
  });
  InstanceChannel later(path_);
  InstanceChannel blocked(path_);
  ASSERT_TRUE(later.Lock(1000));
  // blocked opens its own descriptor, so its flock conflicts with later's lock even within one
  // process, and the 100 ms wait runs out.
  EXPECT_FALSE(blocked.Lock(100)) << "one start at a time";
  EXPECT_TRUE(later.Send({"/S", "/home/ann/x.exe|"}, 2000));
  server.join();
  EXPECT_EQ(got, (std::vector<std::string>{"/S", "/home/ann/x.exe|"}));
}

TEST_F(InstanceChannelTest, ASocketLeftBehindIsReplacedAndABrokenPeerIsNotHeard) {
  // A program that ended without removing its socket.
  std::filesystem::create_directories(dir_ + "/run");
  {
    // Binding and closing without unlinking leaves a socket file that refuses connections.
    const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
    ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(dead);
  }
  InstanceChannel next(path_);
  ASSERT_TRUE(next.Lock(1000));
  // The leftover socket refuses the connection, so Send fails and Listen must unlink and rebind.
  EXPECT_FALSE(next.Send({"/U"}, 300));
  const int fd = next.Listen();
  ASSERT_GE(fd, 0);
  // Pre-filled so the test can see that Receive clears *args on failure.
  std::vector<std::string> got{"left over"};
  std::thread server([&] {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    // The 300 ms timeout is not what ends this: "hello" fails the magic check at its first byte.
    EXPECT_FALSE(next.Receive(&got, 300)) << "a peer that sends something else";
  });
  // A raw peer speaking nonsense.
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(write(s, "hello\n", 6), 6);
  server.join();
  close(s);
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace zefo
