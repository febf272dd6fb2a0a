// frSplash: the borderless blue start-up window with the product name, the status label and
// the progress bar, drawn from the Program's SplashView.
#pragma once

#include <QWidget>

#include "app/program.h"

class QLabel;
class QProgressBar;

namespace zefo::ui {

class SplashWindow : public QWidget {
 public:
  explicit SplashWindow(QWidget* parent = nullptr);
  // Shows, hides, raises and redraws the window as the model says.
  void Draw(const SplashView& view);

 private:
  QLabel* label8_;
  QProgressBar* pbSplash_;
  bool topmost_ = false;
};

}  // namespace zefo::ui
