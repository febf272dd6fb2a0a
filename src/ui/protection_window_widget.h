// frRTP: the protection window with "THREAT DETECT !!!", the list of what real-time protection
// found (lvRTP), its buttons and its menu, drawn from the Program's ProtectionWindow model.
#pragma once

#include <QWidget>

#include "app/program.h"

namespace zefo::ui {

class ResultListView;

class ProtectionWindowWidget : public QWidget {
 public:
  explicit ProtectionWindowWidget(Program& program);
  // Shows, raises or hides the window as the model says, and redraws the list.
  void Refresh();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  Program& program_;
  ResultListView* lvRTP_;
  bool topmost_ = false;
};

}  // namespace zefo::ui
