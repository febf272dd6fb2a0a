#include "ui/window_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace zefo::ui {

WindowDrag::WindowDrag(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

void WindowDrag::AddSurface(QWidget* surface) {
  if (surface != window_) surface->installEventFilter(this);
}

void WindowDrag::Press(QMouseEvent* e) {
  state_ = State::kIdle;
  moved_ = false;
  if (e->button() != Qt::LeftButton) return;
  state_ = State::kArmed;
  press_global_ = e->globalPosition().toPoint();
  offset_ = press_global_ - window_->frameGeometry().topLeft();
}

void WindowDrag::Move(QMouseEvent* e) {
  if (state_ == State::kIdle) return;
  if (!(e->buttons() & Qt::LeftButton)) {  // the release went elsewhere: the drag is over
    state_ = State::kIdle;
    return;
  }
  const QPoint global = e->globalPosition().toPoint();
  if (state_ == State::kArmed) {
    if ((global - press_global_).manhattanLength() < QApplication::startDragDistance()) return;
    state_ = State::kMoving;
    moved_ = true;
    // A window manager moves the window itself until the button is released.
    if (window_->windowHandle() && window_->windowHandle()->startSystemMove()) {
      state_ = State::kIdle;
      return;
    }
  }
  window_->move(global - offset_);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* e) {
  if (!window_) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    {
      auto* m = static_cast<QMouseEvent*>(e);
      // On the window itself only a press on its background: a press that a child let
      // through (a page's label) is no drag.
      if (watched != window_ || !window_->childAt(m->position().toPoint())) {
        Press(m);
      } else {
        state_ = State::kIdle;
      }
      break;
    }
    case QEvent::MouseMove:
      Move(static_cast<QMouseEvent*>(e));
      return state_ == State::kMoving;
    case QEvent::MouseButtonRelease:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
    case QEvent::WindowBlocked:
      state_ = State::kIdle;
      break;
    default:
      break;
  }
  return false;
}

}  // namespace zefo::ui
