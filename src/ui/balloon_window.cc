/*
 * Shows the tray's notice as its own frameless, always-on-top window that takes no focus. It holds
 * a picture, a bold title and a wrapped text. ShowBalloon fills it, sizes it, places it and starts
 * a single-shot timer that hides it. paintEvent draws the rounded, bordered background on the
 * translucent window.
 */
#include "ui/balloon_window.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "ui/widgets.h"

namespace zefo::ui {

BalloonWindow::BalloonWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName("balloon");
  // A translucent background leaves the corners outside the rounded path in paintEvent
  // see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(14, 12, 16, 14);
  grid->setHorizontalSpacing(12);
  picture_ = new PictureLabel("status_on", 28, this);
  title_ = new QLabel(this);
  title_->setObjectName("balloonTitle");
  title_->setStyleSheet("font-weight: bold; font-size: 10pt; color: #ffffff;");
  text_ = new QLabel(this);
  text_->setObjectName("balloonText");
  text_->setStyleSheet("color: #e8eaed;");
  text_->setWordWrap(true);
  // The text wraps at 320 pixels, which bounds how wide the balloon can grow.
  text_->setMaximumWidth(320);
  grid->addWidget(picture_, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(title_, 0, 1);
  grid->addWidget(text_, 1, 1);
  stay_.setSingleShot(true);
  connect(&stay_, &QTimer::timeout, this, &QWidget::hide);
}

QString BalloonWindow::title() const { return title_->text(); }
QString BalloonWindow::text() const { return text_->text(); }

void BalloonWindow::ShowBalloon(const std::string& title, const std::string& text, MessageIcon icon) {
  title_->setText(QString::fromStdString(title));
  // Windows-style line ends are turned into plain newlines before display.
  text_->setText(QString::fromStdString(text).replace("\r\n", "\n"));
  // Only kError picks status_off; every other icon shows status_on.
  picture_->SetPicture(icon == MessageIcon::kError ? "status_off" : "status_on");
  // The window is resized before moving, so width() and height() below are the new size.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The balloon sits 12 pixels in from the bottom-right corner of the available area, which
    // leaves out panels. With no primary screen, it stays where it was.
    move(area.right() - width() - 12, area.bottom() - height() - 12);
  }
  show();
  raise();
  // Starting the running timer restarts it, so each new balloon gets its full ten seconds.
  stay_.start(10000);
}

void BalloonWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Insetting by half a pixel puts the 1-pixel border on pixel centres, so it is drawn sharp.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.fillPath(path, QColor("#2b2d31"));
  p.setPen(QPen(QColor("#1e88e5"), 1));
  p.drawPath(path);
}

}  // namespace zefo::ui
