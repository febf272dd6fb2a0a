// The tray's balloon: a title, a text and the information or error picture, drawn in the
// program's own colours at the screen's bottom right (above the tray) and gone after ten
// seconds or a click. A later balloon replaces the one shown.
#pragma once

#include <QTimer>
#include <QWidget>
#include <string>

#include "core/message_sink.h"

class QLabel;

namespace zefo::ui {

class PictureLabel;

class BalloonWindow : public QWidget {
 public:
  BalloonWindow();
  void ShowBalloon(const std::string& title, const std::string& text, MessageIcon icon);
  QString title() const;
  QString text() const;

 protected:
  void mousePressEvent(QMouseEvent*) override { hide(); }
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel *title_, *text_;
  PictureLabel* picture_;
  QTimer stay_;
};

}  // namespace zefo::ui
