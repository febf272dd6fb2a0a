/*
 * Builds the fixed-size, frameless splash window and redraws it from a SplashView. The constructor
 * lays out the logo, the names, the version, a status label and a progress bar running from 0 to
 * 100, then centres the window on the primary screen. Draw copies the label and bar values, tracks
 * the stay-on-top flag in topmost_, and shows, raises or hides the window.
 */
#include "ui/splash_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace zefo::ui {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::Tool) {
  setObjectName("frSplash");
  setWindowTitle("ZEFO");
  setFixedSize(500, 260);
  setStyleSheet("#frSplash { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1565c0, stop:1 #0d3c8c); }"
                "QLabel { color: #ffffff; background: transparent; }");
  setAttribute(Qt::WA_StyledBackground);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(26, 20, 26, 18);
  auto* top = new QHBoxLayout();
  top->addWidget(new PictureLabel("logo", 64, this));
  auto* names = new QVBoxLayout();
  auto* product = new QLabel("ZEFO ANTIVIRUS Plus", this);
  product->setStyleSheet("font-size: 19pt; font-weight: bold;");
  auto* quote = new QLabel("\"Antivirus local indonesia \"", this);
  quote->setStyleSheet("font-style: italic; color: #bbdefb;");
  names->addWidget(product);
  names->addWidget(quote);
  top->addLayout(names, 1);
  l->addLayout(top);
  l->addStretch(1);
  auto* version = new QLabel("Version 2.3", this);
  version->setStyleSheet("color: #bbdefb;");
  l->addWidget(version);
  label8_ = new QLabel(this);
  l->addWidget(label8_);
  pbSplash_ = new QProgressBar(this);
  pbSplash_->setRange(0, 100);
  pbSplash_->setTextVisible(true);
  pbSplash_->setStyleSheet("QProgressBar { border: 1px solid #90caf9; border-radius: 3px; background: #0b2e6b;"
                           " color: #ffffff; text-align: center; } QProgressBar::chunk { background: #42a5f5; }");
  l->addWidget(pbSplash_);
  // primaryScreen can be null when no screen is attached; then the window stays where Qt puts it.
  // With a 1920 by 1080 screen at the origin, the screen centre (959, 539) minus the rect centre
  // (249, 129) puts the top-left corner at (710, 410).
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - rect().center());
  }
}

void SplashWindow::Draw(const SplashView& view) {
  if (!(view.shown && view.loaded)) {
    // Going away: it keeps its last look (the full bar) until hidden, never the reset one.
    if (isVisible()) hide();
    return;
  }
  label8_->setText(QString::fromStdString(view.label8.text));
  // The value is cast to int for the 0 to 100 range set in the constructor. The format string
  // replaces Qt's default percent text on the bar.
  pbSplash_->setValue(static_cast<int>(view.pbSplash.value));
  pbSplash_->setFormat(QString::fromStdString(view.pbSplash.text));
  // Qt hides a visible widget whose window flags change. The flag is therefore set only when it
  // differs, and the show below brings the window back.
  if (view.topmost != topmost_) {
    topmost_ = view.topmost;
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost_);
  }
  if (!isVisible()) show();
  if (topmost_) raise();
}

}  // namespace zefo::ui
