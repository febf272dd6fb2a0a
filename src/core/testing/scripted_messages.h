// A message sink for tests: records "title: text" and each icon, and answers from a script
// (then with the first button).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/message_sink.h"

namespace zefo {

class ScriptedMessages : public MessageSink {
 public:
  MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                     MessageButtons buttons) override {
    shown.push_back(title + ": " + text);
    icons.push_back(icon);
    if (!answers.empty()) {
      MessageAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == MessageButtons::kYesNo || buttons == MessageButtons::kYesNoCancel ? MessageAnswer::kYes
                                                                                        : MessageAnswer::kOk;
  }
  std::vector<std::string> shown;
  std::vector<MessageIcon> icons;
  std::deque<MessageAnswer> answers;
};

}  // namespace zefo
