// A detection row, the sink rows go to, and the yield hook long checks call.
#pragma once

#include <functional>
#include <string>

namespace zefo {

// Status of every fresh detection row.
constexpr char kStatusValidNotDeleted[] = "Valid\\ Not Deleted";
// Rows added by the checks keep the newest rows in view once the list holds more than this.
constexpr int kScrollAfterRows = 18;

struct DetectionRecord {
  std::string name;    // detection name
  std::string path;    // as given to the check; archive members: archive path, "|> ", member name
  std::string size;    // bytes, decimal text
  std::string status = kStatusValidNotDeleted;
  int icon = 0;
};

// Where detection rows go (the main window's list, the protection window's list, the
// command line's output). Implementations are thread-safe.
class ResultSink {
 public:
  virtual ~ResultSink() = default;
  virtual void AddDetectionRow(const DetectionRecord& row, int scroll_after) = 0;
};

// Called by long loops between items so that the windows stay responsive; may be empty.
using YieldHook = std::function<void()>;

}  // namespace zefo
