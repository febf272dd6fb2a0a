/*
 * Shows a frameless, always-on-top tool window that never takes focus; a NoticeModel drives its
 * position, visibility and timers. ShowNotice passes the screen's available size in twips to the
 * model. Every timer tick, hover and close click calls the model and then Draw. Draw starts or
 * stops the three timers to match the view, hides the window when the view is not loaded, and
 * otherwise sets the message and moves the window to the model's position.
 */
#include "ui/notice_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/theme.h"
#include "ui/widgets.h"

namespace zefo::ui {

NoticeWindow::NoticeWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName("frMases");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_StyledBackground);
  // The fixed size is given in twips and converted to pixels with Px, matching the twip
  // coordinates the model positions it by.
  setFixedSize(Px(kNoticeWidthTwips), Px(kNoticeHeightTwips));
  setStyleSheet("#frMases { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1565c0, stop:1 #0d3c8c);"
                " border: 1px solid #64b5f6; } QLabel { color: #ffffff; background: transparent; }");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 14);
  auto* top = new QHBoxLayout();
  top->addWidget(new PictureLabel("logo", 36, this));
  // The title is read from the model once, at construction. Draw only updates the message.
  auto* title = new QLabel(QString::fromStdString(model_.view().title), this);
  title->setStyleSheet("font-size: 14pt; font-weight: bold;");
  top->addWidget(title, 1);
  close_ = new PictureLabel("close", 20, this);
  close_->setCursor(Qt::PointingHandCursor);
  // The click starts the slide-out timer directly. The next tick's Draw then keeps or stops it
  // according to the view.
  close_->on_click = [this] {
    model_.ClickClose();
    slide_out_.start();
  };
  close_->on_hover = [this] {
    model_.HoverClose();
    Draw();
  };
  top->addWidget(close_, 0, Qt::AlignTop);
  l->addLayout(top);
  message_ = new QLabel(this);
  message_->setStyleSheet("font-size: 12pt; font-weight: bold;");
  l->addWidget(message_, 1, Qt::AlignVCenter);
  // Intervals are set once here. Draw's start() calls reuse them.
  slide_in_.setInterval(kNoticeStepMs);
  slide_out_.setInterval(kNoticeStepMs);
  stay_.setInterval(kNoticeStayMs);
  connect(&slide_in_, &QTimer::timeout, this, [this] {
    model_.TickSlideIn();
    Draw();
  });
  connect(&stay_, &QTimer::timeout, this, [this] {
    model_.TickStay();
    Draw();
  });
  connect(&slide_out_, &QTimer::timeout, this, [this] {
    model_.TickSlideOut();
    Draw();
  });
}

void NoticeWindow::ShowNotice(const std::string& message) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1024×768 area is assumed.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  model_.Show(message, area.width() * kTwipsPerPixel, area.height() * kTwipsPerPixel);
  Draw();
}

void NoticeWindow::enterEvent(QEnterEvent*) {
  model_.HoverWindow();
  Draw();
}

void NoticeWindow::Draw() {
  const NoticeView& v = model_.view();
  // A running timer is left alone, because calling start() again would restart its countdown on
  // every Draw.
  const auto run = [](QTimer& t, bool on) {
    if (on && !t.isActive()) t.start();
    if (!on && t.isActive()) t.stop();
  };
  run(slide_in_, v.slide_in);
  run(stay_, v.stay);
  run(slide_out_, v.slide_out);
  // The timers are matched to the view before the hide, so a finished notice also stops its
  // timers.
  if (!v.loaded) {
    hide();
    return;
  }
  message_->setText(QString::fromStdString(v.message));
  close_->setStyleSheet(v.close_highlight ? "background: rgba(255,255,255,0.25); border-radius: 3px;" : "");
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
  // The model's twip position is converted to pixels and taken from the available area's top-left
  // corner, so it is not placed under panels along the top or left edges.
  move(origin + QPoint(v.left / kTwipsPerPixel, v.top / kTwipsPerPixel));
  if (!isVisible()) show();
}

}  // namespace zefo::ui
