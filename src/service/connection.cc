/*
 * Runs one clamd-protocol connection as a state machine. Receive and ReceiveEnd add bytes to
 * buffer_ and call Parse, which loops over the states (command, stream, waiting for a descriptor,
 * ending) and turns complete commands into Requests through Start and Issue. Each issued request
 * is kept in outstanding_ with its terminator. Reply formats lines under that entry, and Finish
 * drops it and parses again, which is how a session paused at max_outstanding moves on. Fail and
 * ReadTimedOut write a last line, switch to kEnding and discard buffered input and any stream;
 * Done then waits only for the outstanding requests.
 */
#include "service/connection.h"

#include <algorithm>

namespace zefo {

void Connection::Receive(std::string_view bytes, std::vector<UniqueFd> fds, std::vector<Request>* ready) {
  // Descriptors are queued before the kEnding check, so in kEnding they are released along with
  // any queued earlier.
  for (UniqueFd& fd : fds) fds_.push_back(std::move(fd));
  if (state_ == State::kEnding) {
    fds_.clear();
    return;
  }
  // This counts every queued descriptor not yet taken by a FILDES. The error has no id and always
  // ends in a newline, whatever the framing.
  if (fds_.size() > limits_.max_pending_fds) {
    fds_.clear();
    Fail(0, "PROTOCOL ERROR: too many file descriptors. ERROR", '\n');
    return;
  }
  buffer_.append(bytes);
  Parse(ready);
}

void Connection::ReceiveEnd(std::vector<Request>* ready) {
  eof_ = true;
  Parse(ready);
  if (state_ != State::kEnding) {
    state_ = State::kEnding;
    buffer_.clear();
    stream_.reset();
    stream_fd_.Reset();
  }
}

bool Connection::WantsInput() const {
  return !eof_ && state_ != State::kEnding && buffer_.size() < limits_.max_command_length;
}

void Connection::Parse(std::vector<Request>* ready) {
  for (;;) {
    switch (state_) {
      case State::kCommand:
        // In a session, no further command is parsed while max_outstanding requests run. The bytes
        // wait in buffer_ until Finish calls Parse again.
        if (session_ && outstanding_.size() >= limits_.max_outstanding) return;
        if (!ParseCommand(ready)) return;
        break;
      case State::kStream: {
        size_t consumed = 0;
        // After the first failed Append, later payloads are dropped, but framing goes on so the
        // end of the stream is still found.
        const StreamFraming::Status s = stream_->Feed(buffer_, &consumed, [this](std::string_view data) {
          if (!stream_failed_ && !streams_->Append(stream_fd_.get(), data)) stream_failed_ = true;
        });
        buffer_.erase(0, consumed);
        if (s == StreamFraming::Status::kMore) return;
        if (s == StreamFraming::Status::kTooLong) {
          Fail(current_id_, "INSTREAM size limit exceeded. ERROR", current_term_);
          return;
        }
        // A store failure is reported only after the whole stream has arrived, under the stream's
        // own id and terminator.
        if (stream_failed_) {
          Fail(current_id_, "INSTREAM: the stream could not be kept. ERROR", current_term_);
          return;
        }
        Request r;
        r.id = current_id_;
        r.kind = CommandKind::kInstream;
        r.fd = std::move(stream_fd_);
        r.stream_length = stream_->total();
        stream_.reset();
        Issue(std::move(r), current_term_, ready);
        break;
      }
      case State::kAwaitFd: {
        // The descriptor comes with the byte after FILDES, so an empty buffer means that byte has
        // not arrived yet.
        if (buffer_.empty()) return;
        if (fds_.empty()) {
          Fail(current_id_, "FILDES: no file descriptor received. ERROR", current_term_);
          return;
        }
        // Each carrier byte is paired with the oldest queued descriptor, so descriptors passed
        // early are used in order.
        buffer_.erase(0, 1);  // the byte that carried the descriptor
        Request r;
        r.id = current_id_;
        r.kind = CommandKind::kFildes;
        r.fd = std::move(fds_.front());
        fds_.pop_front();
        Issue(std::move(r), current_term_, ready);
        break;
      }
      case State::kEnding:
        buffer_.clear();
        return;
    }
  }
}

bool Connection::ParseCommand(std::vector<Request>* ready) {
  // eof_ lets a command that the end of input cuts off still be framed: a bare "PING" runs after
  // ReceiveEnd.
  const CommandFrame f = NextCommandFrame(buffer_, limits_.max_command_length, eof_);
  if (f.status == CommandFrame::kNeedMore) return false;
  if (f.status == CommandFrame::kTooLong) {
    // In a session the error takes a fresh id, so it is numbered. Outside one, id 0 gives no
    // prefix.
    Fail(session_ ? next_id_++ : 0, "COMMAND TOO LONG. ERROR", Terminator(f.framing));
    return false;
  }
  // The command is parsed before the erase because the view points into buffer_.
  const Command c = zefo::ParseCommand(std::string_view(buffer_).substr(f.text_begin, f.text_length), f.framing);
  buffer_.erase(0, f.consumed);
  Start(c, ready);
  return true;
}

void Connection::Start(const Command& c, std::vector<Request>* ready) {
  const char term = Terminator(c.framing);
  // Outside a session the single request is id 1; Prefix adds nothing there, so the number never
  // shows.
  uint64_t id = 1;
  if (session_) {
    // Every session command takes the next number, END and refused ones included.
    id = next_id_++;
    if (c.kind == CommandKind::kEnd) {
      state_ = State::kEnding;
      return;
    }
    // A legacy (unprefixed) command in a session is refused even if its kind is allowed.
    if (c.framing == Framing::kLegacy || !AllowedInSession(c.kind)) {
      Fail(id, "Command invalid inside IDSESSION. ERROR", term);
      return;
    }
  } else if (c.kind == CommandKind::kIdSession) {
    // IDSESSION produces no request and no reply, and the loop goes on parsing.
    session_ = true;
    return;
  } else if (c.kind == CommandKind::kUnknown || c.kind == CommandKind::kEnd) {
    Fail(0, "UNKNOWN COMMAND", term);
    return;
  }
  current_id_ = id;
  current_term_ = term;
  if (c.kind == CommandKind::kInstream) {
    stream_.emplace(limits_.stream_max_length);
    stream_fd_ = streams_->Create();
    // An invalid store descriptor does not fail at once: the stream is still read to its end and
    // then reported.
    stream_failed_ = !stream_fd_.valid();
    state_ = State::kStream;
  } else if (c.kind == CommandKind::kFildes) {
    state_ = State::kAwaitFd;
  } else {
    Request r;
    r.id = id;
    r.kind = c.kind;
    r.path = c.argument;
    Issue(std::move(r), term, ready);
  }
}

void Connection::Issue(Request r, char term, std::vector<Request>* ready) {
  outstanding_.push_back({r.id, term});
  ready->push_back(std::move(r));
  // Outside a session the first request ends the connection's input.
  state_ = session_ ? State::kCommand : State::kEnding;
}

void Connection::Reply(uint64_t id, std::string_view line) {
  const auto it = std::find_if(outstanding_.begin(), outstanding_.end(), [id](const Outstanding& o) { return o.id == id; });
  // A reply for an id that is not outstanding, because it is already finished or was never issued,
  // is dropped.
  if (it == outstanding_.end()) return;
  output_ += Prefix(id);
  output_.append(line);
  output_ += it->term;
}

void Connection::Finish(uint64_t id, std::vector<Request>* ready) {
  const auto it = std::find_if(outstanding_.begin(), outstanding_.end(), [id](const Outstanding& o) { return o.id == id; });
  if (it == outstanding_.end()) return;
  outstanding_.erase(it);
  Parse(ready);
}

void Connection::ReadTimedOut() {
  // This returns early, so the timeout line is never written after an error or END.
  if (state_ == State::kEnding) return;
  output_ += "COMMAND READ TIMED OUT\n";
  state_ = State::kEnding;
  buffer_.clear();
  stream_.reset();
  stream_fd_.Reset();
}

void Connection::Fail(uint64_t id, std::string_view line, char term) {
  output_ += Prefix(id);
  output_.append(line);
  output_ += term;
  state_ = State::kEnding;
  buffer_.clear();
  stream_.reset();
  stream_fd_.Reset();
}

std::string Connection::Prefix(uint64_t id) const {
  return session_ && id ? std::to_string(id) + ": " : std::string();
}

}  // namespace zefo
