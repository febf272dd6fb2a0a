// Moving a frameless window with the mouse from its own drag surfaces. A left-button press
// on a surface arms the drag; the window moves only while that button stays down, once the
// mouse has gone the platform's drag distance (so a click on a surface that is also a link
// stays a click). A release, a move without the button, the window hidden, minimised or
// deactivated (a dialog opened over it) ends the drag, whatever happened in between.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QMouseEvent;

namespace zefo::ui {

class WindowDrag : public QObject {
 public:
  explicit WindowDrag(QWidget* window);

  // Makes surface (the window itself or one of its children) a drag surface.
  void AddSurface(QWidget* surface);

  // True while the window follows the mouse (or the platform moves it).
  bool dragging() const { return state_ == State::kMoving; }
  bool armed() const { return state_ != State::kIdle; }
  // Ends an armed or running drag.
  void End() { state_ = State::kIdle; }
  // The last press on a surface became a drag (a click on a surface that is also a link is
  // then no click).
  bool moved_since_press() const { return moved_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  enum class State { kIdle, kArmed, kMoving };
  void Press(QMouseEvent* e);
  void Move(QMouseEvent* e);

  QPointer<QWidget> window_;
  State state_ = State::kIdle;
  bool moved_ = false;
  QPoint press_global_, offset_;
};

}  // namespace zefo::ui
