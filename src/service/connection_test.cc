/*
 * Tests Connection with a memfd-backed StreamStore and hand-built INSTREAM chunks. It covers the
 * three command forms, errors that end the connection, session numbering and its outstanding
 * limit, streams split at any point, passed descriptors and end of input. The fixture's limits are
 * small enough that a few bytes reach each one. Answer pairs Reply with Finish, as a finished
 * request would.
 */
#include "service/connection.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zefo {
namespace {

using namespace std::string_literals;

class MemoryStore : public StreamStore {
 public:
  // memfd_create gives an anonymous file open for reading and writing, as Create requires.
  UniqueFd Create() override { return UniqueFd(memfd_create("stream", MFD_CLOEXEC)); }
  bool Append(int fd, std::string_view data) override {
    // Only a write of every byte counts as kept; a short write is a failure.
    return write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  }
};

std::string Contents(int fd) {
  // pread reads at most 64 KiB from offset 0, so the position left by Append's writes does not
  // matter. A failed read gives an empty string.
  std::string s(1 << 16, '\0');
  const ssize_t n = pread(fd, s.data(), s.size(), 0);
  s.resize(n > 0 ? n : 0);
  return s;
}

std::string Chunk(const std::string& data) {
  // A chunk is a four-byte big-endian length followed by the data. For example, Chunk("hello ")
  // starts 00 00 00 06, and Chunk("") is the zero-length chunk that ends a stream.
  const uint32_t n = static_cast<uint32_t>(data.size());
  return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + data;
}

UniqueFd SomeFd() { return UniqueFd(memfd_create("passed", MFD_CLOEXEC)); }

class ConnectionTest : public ::testing::Test {
 protected:
  std::vector<Request> Feed(const std::string& bytes, std::vector<UniqueFd> fds = {}) {
    std::vector<Request> ready;
    conn.Receive(bytes, std::move(fds), &ready);
    return ready;
  }
  // Replies to a request and finishes it; returns what that released.
  std::vector<Request> Answer(uint64_t id, const std::string& line) {
    std::vector<Request> ready;
    conn.Reply(id, line);
    conn.Finish(id, &ready);
    return ready;
  }
  MemoryStore store;
  // In field order: 64-byte commands, 10-byte streams, 2 outstanding requests and 2 pending
  // descriptors.
  Connection::Limits limits{64, 10, 2, 2};
  Connection conn{limits, &store};
};

TEST_F(ConnectionTest, OneCommandOutsideASessionInEachForm) {
  // The s literals keep the embedded NUL that a plain char pointer would cut off.
  for (const std::string& form : {"zPING\0"s, "nPING\n"s, "PING\n"s}) {
    Connection c(limits, &store);
    std::vector<Request> ready;
    c.Receive(form + form, {}, &ready);  // only the first is taken
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].kind, CommandKind::kPing);
    EXPECT_FALSE(c.Done());
    c.Reply(ready[0].id, "PONG");
    c.Finish(ready[0].id, &ready);
    // The reply ends with the terminator of the command's form: NUL for z, newline otherwise.
    EXPECT_EQ(c.output(), "PONG"s + (form[0] == 'z' ? '\0' : '\n'));
    EXPECT_TRUE(c.Done());
    EXPECT_FALSE(c.WantsInput());
  }
}

// Each input must end the connection with no request. In the table, CONTSCAN is refused inside a
// session (as 1, and the PING after it is never read), the 71-byte unterminated command passes 64,
// an 11-byte chunk passes the 10-byte stream limit, and a FILDES byte arrives with no descriptor.
TEST_F(ConnectionTest, ErrorsEndTheConnection) {
  struct Case {
    std::string bytes;
    std::string output;
  } cases[] = {
      {"zFOO\0"s, "UNKNOWN COMMAND\0"s},
      {"nEND\n", "UNKNOWN COMMAND\n"},            // END outside a session
      {"INSTREAM\n", "UNKNOWN COMMAND\n"},         // needs a prefix
      {"z" + std::string(70, 'A'), "COMMAND TOO LONG. ERROR\0"s},
      {"zIDSESSION\0zCONTSCAN /x\0zPING\0"s, "1: Command invalid inside IDSESSION. ERROR\0"s},
      {"zIDSESSION\0PING\n"s, "1: Command invalid inside IDSESSION. ERROR\n"s},
      {"zINSTREAM\0"s + Chunk("0123456789x"), "INSTREAM size limit exceeded. ERROR\0"s},
      {"zFILDES\0x"s, "FILDES: no file descriptor received. ERROR\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Connection conn(limits, &store);
    std::vector<Request> ready;
    conn.Receive(c.bytes, {}, &ready);
    EXPECT_TRUE(ready.empty());
    EXPECT_EQ(conn.output(), c.output);
    EXPECT_TRUE(conn.Done());
  }
}

TEST_F(ConnectionTest, SessionNumbersRepliesInTheOrderTheyFinish) {
  // z and n forms mix in one session. Each reply keeps its own command's terminator, and replies
  // appear in the order they are answered, 2 before 1.
  auto ready = Feed("nIDSESSION\nzPING\0nVERSION\n"s);
  ASSERT_EQ(ready.size(), 2u);
  EXPECT_EQ(ready[0].id, 1u);
  EXPECT_EQ(ready[1].id, 2u);
  EXPECT_TRUE(conn.InSession());
  Answer(2, "ZEFO 2.3/1/x");
  Answer(1, "PONG");
  EXPECT_EQ(conn.output(), "2: ZEFO 2.3/1/x\n1: PONG\0"s);
  EXPECT_FALSE(conn.Done());
  // The PING after END is discarded, and Done holds because nothing is outstanding.
  EXPECT_TRUE(Feed("zEND\0zPING\0"s).empty());  // nothing after END
  EXPECT_TRUE(conn.Done());
}

TEST_F(ConnectionTest, SessionEndWaitsForWhatRuns) {
  // END arrives while SCAN runs, so Done must wait for request 1's answer.
  auto ready = Feed("zIDSESSION\0zSCAN /a\0zEND\0"s);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].path, "/a");
  EXPECT_FALSE(conn.Done());
  Answer(1, "/a: OK");
  EXPECT_EQ(conn.output(), "1: /a: OK\0"s);
  EXPECT_TRUE(conn.Done());
}

TEST_F(ConnectionTest, SessionHoldsCommandsBackPastItsLimit) {
  // The third PING waits in the buffer while two run, and answering 1 releases it as id 3.
  auto ready = Feed("zIDSESSION\0zPING\0zPING\0zPING\0"s);
  EXPECT_EQ(ready.size(), 2u);  // max_outstanding
  ready = Answer(1, "PONG");
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].id, 3u);
}

TEST_F(ConnectionTest, StreamArrivesInAnySplit) {
  const std::string bytes = "zINSTREAM\0"s + Chunk("hello ") + Chunk("world") + Chunk("");
  // Steps of 1, 3 and the whole input split the command and chunk headers at different points. The
  // stream limit is raised to 11 so "hello world" fits exactly.
  for (size_t step : {size_t{1}, size_t{3}, bytes.size()}) {
    Connection c(Connection::Limits{64, 11, 2, 2}, &store);
    std::vector<Request> ready;
    for (size_t i = 0; i < bytes.size(); i += step) c.Receive(bytes.substr(i, step), {}, &ready);
    ASSERT_EQ(ready.size(), 1u) << step;
    EXPECT_EQ(ready[0].kind, CommandKind::kInstream);
    EXPECT_EQ(ready[0].stream_length, 11u);
    EXPECT_EQ(Contents(ready[0].fd.get()), "hello world");
  }
}

TEST_F(ConnectionTest, StreamsInASessionAndTheirLimit) {
  // The second stream's 11-byte chunk passes the 10-byte limit and fails as 2 while request 1
  // still runs.
  auto ready = Feed("zIDSESSION\0zINSTREAM\0"s + Chunk("abc") + Chunk("") + "zINSTREAM\0"s + Chunk("0123456789a"));
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(Contents(ready[0].fd.get()), "abc");
  EXPECT_EQ(conn.output(), "2: INSTREAM size limit exceeded. ERROR\0"s);
  EXPECT_FALSE(conn.Done());  // request 1 still runs
  Answer(1, "stream: OK");
  EXPECT_TRUE(conn.Done());
}

TEST_F(ConnectionTest, DescriptorComesWithTheByteAfterFildes) {
  UniqueFd fd = SomeFd();
  const int raw = fd.get();
  EXPECT_TRUE(Feed("zFILDES\0"s).empty());
  EXPECT_TRUE(conn.Partial());
  std::vector<UniqueFd> fds;
  fds.push_back(std::move(fd));
  auto ready = Feed("\0"s, std::move(fds));
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].kind, CommandKind::kFildes);
  // The request holds the very descriptor number that was passed.
  EXPECT_EQ(ready[0].fd.get(), raw);

  // The command, its byte and the descriptor in one packet, twice in a session.
  Connection c(limits, &store);
  std::vector<Request> got;
  for (int i = 0; i < 2; ++i) {
    std::vector<UniqueFd> one;
    one.push_back(SomeFd());
    // Each packet carries the command, its carrier byte and the descriptor together. The
    // descriptor is queued before parsing, so FILDES finds it at once.
    c.Receive(i == 0 ? "zIDSESSION\0zFILDES\0\0"s : "zFILDES\0\0"s, std::move(one), &got);
  }
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(ConnectionTest, DescriptorsWithoutFildesAreBounded) {
  std::vector<UniqueFd> fds;
  // Three descriptors with no FILDES pass max_pending_fds of 2.
  for (int i = 0; i < 3; ++i) fds.push_back(SomeFd());
  EXPECT_TRUE(Feed("", std::move(fds)).empty());
  EXPECT_EQ(conn.output(), "PROTOCOL ERROR: too many file descriptors. ERROR\n");
  EXPECT_TRUE(conn.Done());
}

TEST_F(ConnectionTest, EndOfInputAndTimeouts) {
  std::vector<Request> ready;
  conn.Receive("PING", {}, &ready);
  EXPECT_TRUE(ready.empty());
  conn.ReceiveEnd(&ready);  // the old form may end with the input
  ASSERT_EQ(ready.size(), 1u);

  Connection partial(limits, &store);
  partial.Receive("zSCA", {}, &ready);
  EXPECT_TRUE(partial.Partial());
  partial.ReadTimedOut();
  EXPECT_EQ(partial.output(), "COMMAND READ TIMED OUT\n");
  EXPECT_TRUE(partial.Done());

  Connection cut(limits, &store);
  // Only two bytes of a chunk length arrive. ready already holds the PING from conn above, and the
  // cut stream adds nothing.
  cut.Receive("zINSTREAM\0\0\0"s, {}, &ready);
  cut.ReceiveEnd(&ready);  // gone mid-stream: nothing to run, nothing to say
  EXPECT_EQ(ready.size(), 1u);
  EXPECT_TRUE(cut.Done());
  EXPECT_TRUE(cut.output().empty());
}

}  // namespace
}  // namespace zefo
