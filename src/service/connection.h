// One client connection of the clamd protocol, as a state machine without sockets: bytes
// (and passed descriptors) go in, requests to run come out, replies go in and the bytes to
// send come out. Outside a session the first command is the only one; inside IDSESSION ...
// END every command gets a number and its replies are "NUMBER: REPLY", in the order they
// finish. Every buffer is bounded by the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/command.h"
#include "service/stream_framing.h"
#include "platform/unique_fd.h"

namespace zefo {

// Where INSTREAM bytes are kept until the stream ends.
class StreamStore {
 public:
  virtual ~StreamStore() = default;
  // A new empty store (a descriptor open for reading and writing), or an invalid one.
  virtual UniqueFd Create() = 0;
  // Appends data; false when it cannot be kept.
  virtual bool Append(int fd, std::string_view data) = 0;
};

// What a connection asks the service to run.
struct Request {
  uint64_t id = 0;  // its number: replies are given back under it
  CommandKind kind = CommandKind::kUnknown;
  std::string path;  // the path commands' argument, as sent
  UniqueFd fd;       // FILDES: the descriptor passed; INSTREAM: the stream's bytes
  uint64_t stream_length = 0;
};

class Connection {
 public:
  struct Limits {
    size_t max_command_length = 8192;
    uint64_t stream_max_length = 100 << 20;
    size_t max_outstanding = 100;  // requests of a session running at once; more wait
    size_t max_pending_fds = 4;    // descriptors passed ahead of their FILDES
  };
  Connection(Limits limits, StreamStore* streams) : limits_(limits), streams_(streams) {}

  // Bytes from the peer with the descriptors that came with them; requests now complete are
  // appended to *ready.
  void Receive(std::string_view bytes, std::vector<UniqueFd> fds, std::vector<Request>* ready);
  // The peer sends no more.
  void ReceiveEnd(std::vector<Request>* ready);

  // One reply line of request id (without its terminator).
  void Reply(uint64_t id, std::string_view line);
  // Request id has given its last reply; commands held back may now run.
  void Finish(uint64_t id, std::vector<Request>* ready);
  // A started command or stream did not arrive in time: says so and ends the connection.
  void ReadTimedOut();

  // Bytes to send; the caller erases what it sent.
  std::string& output() { return output_; }
  // Whether more bytes from the peer are wanted now.
  bool WantsInput() const;
  // A command or stream has started and not yet arrived whole.
  bool Partial() const { return state_ == State::kStream || state_ == State::kAwaitFd || !buffer_.empty(); }
  // Nothing outstanding: the connection waits for its peer.
  bool Waiting() const { return outstanding_.empty() && !Partial() && !Done(); }
  bool InSession() const { return session_; }
  // Nothing more will be written once output() is sent: the connection can close.
  bool Done() const { return state_ == State::kEnding && outstanding_.empty(); }

 private:
  enum class State {
    kCommand,  // reading the next command
    kStream,   // reading INSTREAM chunks
    kAwaitFd,  // FILDES: waiting for the byte that carries the descriptor
    kEnding,   // no more commands: finishing what runs
  };
  struct Outstanding {
    uint64_t id;
    char term;
  };

  void Parse(std::vector<Request>* ready);
  bool ParseCommand(std::vector<Request>* ready);  // false: needs more bytes or paused
  void Start(const Command& c, std::vector<Request>* ready);
  void Issue(Request r, char term, std::vector<Request>* ready);
  // An error reply (under request id, 0 for none) that ends the connection once what runs
  // has finished.
  void Fail(uint64_t id, std::string_view line, char term);
  std::string Prefix(uint64_t id) const;

  const Limits limits_;
  StreamStore* const streams_;
  State state_ = State::kCommand;
  bool session_ = false;
  bool eof_ = false;
  uint64_t next_id_ = 1;
  std::string buffer_;  // received, not yet taken
  std::string output_;
  std::deque<UniqueFd> fds_;
  std::vector<Outstanding> outstanding_;
  // The command being read in kStream or kAwaitFd.
  uint64_t current_id_ = 0;
  char current_term_ = '\0';
  std::optional<StreamFraming> stream_;
  UniqueFd stream_fd_;
  bool stream_failed_ = false;
};

}  // namespace zefo
