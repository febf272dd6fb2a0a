// The attribute tool: gives every folder below a chosen folder the attribute word the user
// ticked (archive, read-only, hidden, system), deepest first within each branch, counting the
// files it passes; Stop ends every level of the walk at its next check. The chosen folder and
// the files keep their attributes.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "core/message_sink.h"
#include "detection/detection_record.h"
#include "platform/file_system.h"

namespace zefo {

struct AttributeToolView {
  std::string txtDirPath;
  bool archive = false, read_only = false, hidden = false, system = false;  // Check1(0..3)
  bool scan_enabled = true;  // "Scan" and the four boxes
  std::string lblFileName;
  std::string lblvalue = ": 0";
};

struct AttributeWalkCounts {
  int64_t files = 0, folders = 0;
};

class AttributeTool {
 public:
  AttributeTool(FileSystem* fs, MessageSink* messages, YieldHook yield = nullptr);

  AttributeToolView view() const;
  void SetFolder(const std::string& folder);  // what "Browse" shows
  void SetBox(int index, bool ticked);        // 0 Archive, 1 Read-Only, 2 Hidden, 3 System
  // "Scan": the walk over the chosen folder; returns when it ends (the caller may run it on a
  // worker thread; Stop comes from another).
  AttributeWalkCounts ClickScan();
  void ClickStop() { stop_ = true; }
  bool running() const { return !stop_; }

  // The attribute word of the ticked boxes.
  uint32_t AttributeWord() const;

 private:
  void Walk(const std::string& folder, uint32_t word, AttributeWalkCounts* counts);

  FileSystem* fs_;
  MessageSink* messages_;
  YieldHook yield_;
  mutable std::mutex mu_;
  AttributeToolView view_;
  std::atomic<bool> stop_{true};
};

}  // namespace zefo
