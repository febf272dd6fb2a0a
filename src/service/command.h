// The clamd command language: how a command is framed on the socket and what it asks.
// A command is "z" + text + NUL, "n" + text + LF, or (the old form, for some commands
// only) text + LF; replies end with the same terminator, LF for the old form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zefo {

enum class CommandKind {
  kUnknown,
  kPing,
  kVersion,
  kVersionCommands,
  kReload,
  kShutdown,
  kScan,          // a file or folder; a folder's walk stops at the first detection
  kContScan,      // a folder's walk goes on after a detection
  kMultiScan,     // as kContScan, the folder's files checked on every worker
  kAllMatchScan,  // as kScan, each file's every row reported
  kInstream,
  kFildes,
  kStats,
  kIdSession,
  kEnd,
  kScanRows,        // the service's own: every detection row of a walk with the client's options
  kOnAccessStatus,  // the service's own: what on-access protection watches and its counters
  kSubscribe,       // the service's own: on-access detections as they happen, until the client goes
};

enum class Framing {
  kNull,     // "z" prefix, NUL terminated
  kNewline,  // "n" prefix, LF terminated
  kLegacy,   // no prefix, LF terminated
};

// The terminator of a command of this framing, and of its replies.
inline char Terminator(Framing f) { return f == Framing::kNull ? '\0' : '\n'; }

struct Command {
  CommandKind kind = CommandKind::kUnknown;
  Framing framing = Framing::kLegacy;
  std::string argument;  // the path of the path commands, exactly as sent
};

// Where the next command in buffered bytes ends.
struct CommandFrame {
  enum Status { kNeedMore, kComplete, kTooLong } status = kNeedMore;
  Framing framing = Framing::kLegacy;
  size_t text_begin = 0;   // the command text (no prefix, no terminator)
  size_t text_length = 0;
  size_t consumed = 0;     // bytes the frame takes, terminator included
};

// Finds the first command of buf. A frame longer than max_length is kTooLong. At the end of
// input (at_eof) an old-form command may end without its LF.
CommandFrame NextCommandFrame(std::string_view buf, size_t max_length, bool at_eof);

// What a command's text asks: names are exact and case-sensitive, a path command is its name,
// one blank and the path; anything else, or a command the framing does not allow, is
// kUnknown.
Command ParseCommand(std::string_view text, Framing framing);

// Whether a session (IDSESSION ... END) may carry the command.
bool AllowedInSession(CommandKind kind);

// The names of the commands the service answers, blank separated, for VERSIONCOMMANDS.
const std::string& CommandNames();

}  // namespace zefo
