/*
 * Recognises clamd commands in two steps: NextCommandFrame finds where the first framed command
 * ends in buffered bytes, and ParseCommand matches its text against one table. That table,
 * kCommands, also drives AllowedInSession and the VERSIONCOMMANDS list, so a row added there
 * changes all three.
 */
#include "service/command.h"

#include <cstring>

namespace zefo {
namespace {

struct CommandSpec {
  const char* name;
  CommandKind kind;
  bool takes_path;
  bool legacy;      // may come without a prefix
  bool in_session;  // may come inside IDSESSION
};

// QUIT and SHUTDOWN share kShutdown; SpecOf returns the first of them, QUIT.
constexpr CommandSpec kCommands[] = {
    {"SCAN", CommandKind::kScan, true, true, true},
    {"QUIT", CommandKind::kShutdown, false, true, false},
    {"RELOAD", CommandKind::kReload, false, true, false},
    {"PING", CommandKind::kPing, false, true, true},
    {"CONTSCAN", CommandKind::kContScan, true, true, false},
    {"VERSIONCOMMANDS", CommandKind::kVersionCommands, false, false, true},
    {"VERSION", CommandKind::kVersion, false, true, true},
    {"END", CommandKind::kEnd, false, false, true},
    {"SHUTDOWN", CommandKind::kShutdown, false, true, false},
    {"MULTISCAN", CommandKind::kMultiScan, true, true, false},
    {"FILDES", CommandKind::kFildes, false, true, true},
    {"STATS", CommandKind::kStats, false, true, true},
    {"IDSESSION", CommandKind::kIdSession, false, false, false},
    {"INSTREAM", CommandKind::kInstream, false, false, true},
    {"ALLMATCHSCAN", CommandKind::kAllMatchScan, true, true, false},
    {"SCANROWS", CommandKind::kScanRows, true, false, false},
    {"ONACCESSSTATUS", CommandKind::kOnAccessStatus, false, false, false},
    {"SUBSCRIBE", CommandKind::kSubscribe, false, false, false},
};

const CommandSpec* SpecOf(CommandKind kind) {
  for (const CommandSpec& s : kCommands) {
    if (s.kind == kind) return &s;
  }
  return nullptr;
}

}  // namespace

CommandFrame NextCommandFrame(std::string_view buf, size_t max_length, bool at_eof) {
  CommandFrame f;
  if (buf.empty()) return f;
  size_t begin = 0;
  char term = '\n';
  // The "z" prefix switches to NUL termination, so an LF inside such a command is text. "n" keeps
  // LF, and any other first byte is the old form, whose text starts at 0.
  if (buf[0] == 'z') {
    f.framing = Framing::kNull, begin = 1, term = '\0';
  } else if (buf[0] == 'n') {
    f.framing = Framing::kNewline, begin = 1;
  }
  // Only the first max_length bytes are searched, so a terminator beyond them completes nothing.
  const size_t limit = buf.size() < max_length ? buf.size() : max_length;
  const void* hit = limit > begin ? std::memchr(buf.data() + begin, term, limit - begin) : nullptr;
  if (hit) {
    const size_t end = static_cast<const char*>(hit) - buf.data();
    f.status = CommandFrame::kComplete;
    f.text_begin = begin;
    f.text_length = end - begin;
    f.consumed = end + 1;
    return f;
  }
  // With no terminator found, a buffer of max_length bytes can never complete, so it is too long.
  // Otherwise more is needed, except for the old form at end of input, whose whole buffer is the
  // text.
  if (buf.size() >= max_length) {
    f.status = CommandFrame::kTooLong;
  } else if (at_eof && f.framing == Framing::kLegacy) {
    f.status = CommandFrame::kComplete;
    f.text_length = buf.size();
    f.consumed = buf.size();
  }
  return f;
}

Command ParseCommand(std::string_view text, Framing framing) {
  Command c;
  c.framing = framing;
  for (const CommandSpec& s : kCommands) {
    const size_t n = std::strlen(s.name);
    if (text.compare(0, n, s.name) != 0) continue;
    if (s.takes_path ? !(text.size() > n && text[n] == ' ') : text.size() != n) continue;
    // A matched name that the old form may not carry makes the command kUnknown rather than trying
    // other rows.
    if (framing == Framing::kLegacy && !s.legacy) return c;
    c.kind = s.kind;
    if (s.takes_path) c.argument = std::string(text.substr(n + 1));
    return c;
  }
  return c;
}

bool AllowedInSession(CommandKind kind) {
  const CommandSpec* s = SpecOf(kind);
  return s && s->in_session;
}

const std::string& CommandNames() {
  static const std::string names = [] {
    std::string n;
    // Blanks go only between names, so the list never starts with one or doubles one.
    for (const CommandSpec& s : kCommands) n += std::string(n.empty() ? "" : " ") + s.name;
    return n;
  }();
  return names;
}

}  // namespace zefo
