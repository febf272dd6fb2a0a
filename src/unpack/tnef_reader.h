// TNEF, the form Outlook gives a message's attachments in ("winmail.dat"): a signature, a
// key, then attributes (a level, an id, a length, the bytes, a sum). Each attachment starts
// with its rendering attribute and carries its bytes and its title (the file name).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zefo {

bool LooksLikeTnef(std::string_view head);

// One attachment: its file name (empty when it has no title) and its bytes, valid for the
// call. Returns false to stop.
using TnefFileFn = std::function<bool(const std::string& name, std::string_view bytes)>;

struct TnefOutcome {
  bool damaged = false;  // an attribute runs past the end
  bool stopped = false;
  int attachments = 0;
};

TnefOutcome ReadTnef(std::string_view bytes, const TnefFileFn& file);

}  // namespace zefo
