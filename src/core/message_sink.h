// What the user must see: a message with a title, an icon and buttons, answered by the user.
// The windows show a box; tests script the answers; the command line prints to stderr.
#pragma once

#include <string>

namespace zefo {

// The title of the program's plain message boxes.
constexpr char kApplicationTitle[] = "ZEFO Antivirus Plus";

enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows the message and returns the user's answer. Thread-safe in every implementation.
  virtual MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                             MessageButtons buttons) = 0;
  // A plain box: the text, the application's title, OK.
  void Notify(const std::string& text) { Show(text, kApplicationTitle, MessageIcon::kNone, MessageButtons::kOk); }
};

// Prints "title: text" on stderr and answers with the first button (OK or Yes).
class StderrMessageSink : public MessageSink {
 public:
  MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                     MessageButtons buttons) override;
};

}  // namespace zefo
