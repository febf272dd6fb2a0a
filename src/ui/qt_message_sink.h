// The program's messages as modal message boxes over a parent window, shown on the windows'
// thread whichever thread asks (the asking thread waits for the answer).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/message_sink.h"

class QMessageBox;

namespace zefo::ui {

class QtMessageSink : public MessageSink {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  // Called with every box before it is shown (tests and the screenshots take its picture
  // and answer it here); returning true answers at once with the box's default button, or
  // with its first button (OK, Yes) when none is set.
  std::function<bool(QMessageBox&)> before_show;

  MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                     MessageButtons buttons) override;

 private:
  QPointer<QWidget> parent_;
};

// Builds the box of a message (not shown).
void SetUpMessageBox(QMessageBox& box, const std::string& text, const std::string& title, MessageIcon icon,
                     MessageButtons buttons);

}  // namespace zefo::ui
