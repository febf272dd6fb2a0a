// frMain: the borderless main window with its own frame — background picture, header with
// the product name and links, the left menu's five picture buttons and the six pages — drawn
// from the Program's models. It refreshes what it shows ten times a second and drives the
// scanner page's two one-second display timers.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

#include "app/program.h"
#include "ui/pages.h"

class QSizeGrip;
class QStackedWidget;

namespace zefo::ui {

class LinkLabel;
class MenuPictureButton;
class PictureLabel;
class WindowDrag;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(Program& program, const ToolPageFactories& tools, QWidget* parent = nullptr);

  // Redraws the header looks and the visible page.
  void Refresh();
  PageWidget* page(Page p) const { return pages_[static_cast<int>(p)]; }
  QStackedWidget* stack() const { return stack_; }
  // The window's drag from its background, its icon and the header's product texts.
  WindowDrag& drag() const { return *drag_; }
  // Opens a page as its button or link does.
  void OpenPage(Page p);

 signals:
  void exitRequested();
  void authoringToolRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  Program& program_;
  std::array<PageWidget*, 6> pages_{};
  QStackedWidget* stack_;
  std::array<MenuPictureButton*, kMenuButtonCount> menu_{};
  PictureLabel *min_, *close_;
  LinkLabel *label9_, *label34_;
  QTimer refresh_, tm_buff_, tm_speed_;
  WindowDrag* drag_;
  QSizeGrip* grip_;
  std::vector<std::pair<QWidget*, int>> right_anchored_;  // a widget and its distance from the right edge
};

}  // namespace zefo::ui
