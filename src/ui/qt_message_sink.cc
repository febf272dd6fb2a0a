/*
 * Turns the program's messages into Qt message boxes. SetUpMessageBox maps the text, title, icon
 * and buttons onto a QMessageBox. Show builds the box on the GUI thread through OnGuiThread and
 * runs it modally, unless before_show answers it first. The button pressed is then mapped back to
 * a MessageAnswer.
 */
#include "ui/qt_message_sink.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/gui_thread.h"

namespace zefo::ui {

void SetUpMessageBox(QMessageBox& box, const std::string& text, const std::string& title, MessageIcon icon,
                     MessageButtons buttons) {
  box.setWindowTitle(QString::fromStdString(title));
  // Windows line ends become plain newlines, so the box shows no stray carriage returns.
  box.setText(QString::fromStdString(text).replace("\r\n", "\n"));
  switch (icon) {
    case MessageIcon::kNone: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::kInformation: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::kWarning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::kError: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::kQuestion: box.setIcon(QMessageBox::Question); break;
  }
  switch (buttons) {
    case MessageButtons::kOk: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::kOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::kYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
}

MessageAnswer QtMessageSink::Show(const std::string& text, const std::string& title, MessageIcon icon,
                                  MessageButtons buttons) {
  // Capturing by reference relies on OnGuiThread returning only after the lambda has run, which
  // its returned answer requires.
  return OnGuiThread<MessageAnswer>([&] {
    // A hidden parent, or one already destroyed (QPointer is then null), gives a top-level box
    // instead of one tied to an invisible window.
    QMessageBox box(parent_ && parent_->isVisible() ? parent_.data() : nullptr);
    SetUpMessageBox(box, text, title, icon, buttons);
    int answer;
    if (before_show && before_show(box)) {
      if (box.defaultButton()) {
        answer = box.standardButton(box.defaultButton());
      } else {
        // With no default button set, kYesNo and kYesNoCancel answer Yes, while kOk and kOkCancel
        // answer Ok.
        answer = buttons == MessageButtons::kYesNo || buttons == MessageButtons::kYesNoCancel ? QMessageBox::Yes
                                                                                              : QMessageBox::Ok;
      }
    } else {
      answer = box.exec();
    }
    switch (answer) {
      case QMessageBox::Yes: return MessageAnswer::kYes;
      case QMessageBox::No: return MessageAnswer::kNo;
      case QMessageBox::Cancel: return MessageAnswer::kCancel;
      // Ok, and any other value exec returns, become kOk.
      default: return MessageAnswer::kOk;
    }
  });
}

}  // namespace zefo::ui
