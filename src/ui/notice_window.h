// frMases: the notice that slides in at the screen's bottom right when protection is switched,
// drawn from a NoticeModel and moved by its three timers.
#pragma once

#include <QTimer>
#include <QWidget>

#include "protect/notice_model.h"

class QLabel;

namespace zefo::ui {

class PictureLabel;

class NoticeWindow : public QWidget {
 public:
  NoticeWindow();
  // Shows the notice, then sets its message (empty: keeps it).
  void ShowNotice(const std::string& message);
  const NoticeModel& model() const { return model_; }

 protected:
  void enterEvent(QEnterEvent*) override;

 private:
  void Draw();

  NoticeModel model_;
  QLabel* message_;
  PictureLabel* close_;
  QTimer slide_in_, stay_, slide_out_;
};

}  // namespace zefo::ui
