/*
 * Writes each message to stderr as "title: text" and answers at once: OK for OK-style buttons,
 * otherwise Yes.
 */
#include "core/message_sink.h"

#include <cstdio>
#include <mutex>

namespace zefo {

MessageAnswer StderrMessageSink::Show(const std::string& text, const std::string& title, MessageIcon,
                                      MessageButtons buttons) {
  // One lock is shared by every call, so lines from concurrent callers do not interleave.
  static std::mutex mu;
  {
    std::lock_guard<std::mutex> lock(mu);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }
  return buttons == MessageButtons::kOk || buttons == MessageButtons::kOkCancel ? MessageAnswer::kOk
                                                                                 : MessageAnswer::kYes;
}

}  // namespace zefo
