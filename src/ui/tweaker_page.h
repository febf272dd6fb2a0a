// The Registry Tweaker tool page: the tweak boxes in their frames, the registered owner and
// organization, "Apply Setting" and "Cancel", drawn from the tweaker's model.
#pragma once

#include <QWidget>
#include <vector>

#include "app/program.h"

class QCheckBox;
class QLineEdit;

namespace zefo::ui {

class TweakerPage : public QWidget {
 public:
  TweakerPage(Program& program, QWidget* parent);
  void Refresh();

 private:
  Program& program_;
  std::vector<QCheckBox*> boxes_;  // by TweakBoxes() index
  QLineEdit *txtOwner_, *txtOrg_;
};

}  // namespace zefo::ui
