/*
 * Builds the protection window over the Program's protection list and keeps it in step with the
 * protection window model. Each button, and each item of the list's popup menu, sends a
 * ProtectionCommand to the Program and then calls Refresh. Refresh redraws the list and applies
 * the model's shown and topmost state to the window.
 */
#include "ui/protection_window_widget.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/pages.h"
#include "ui/result_list_view.h"
#include "ui/theme.h"

namespace zefo::ui {

ProtectionWindowWidget::ProtectionWindowWidget(Program& program)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), program_(program) {
  setObjectName("frRTP");
  setWindowTitle(kProtectionCaption);
  setWindowIcon(Picture("logo"));
  setFixedSize(Px(kProtectionWidthTwips), Px(kProtectionHeightTwips));
  setAttribute(Qt::WA_StyledBackground);
  // Both rules are scoped by the object name set above, so they style only this window and its
  // band label.
  setStyleSheet("#frRTP { background: #0d47a1; } #frRTP QLabel#band { background: #ffffff; color: #c62828;"
                " font-size: 21pt; font-weight: bold; padding: 4px; }");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(8, 8, 8, 8);
  auto* band = new QLabel("THREAT DETECT !!!", this);
  band->setObjectName("band");
  band->setAlignment(Qt::AlignCenter);
  l->addWidget(band);
  lvRTP_ = new ResultListView(&program_.lists().rtp, program_.environment().fs, this);
  lvRTP_->setObjectName("lvRTP");
  l->addWidget(lvRTP_, 1);
  auto* row = new QHBoxLayout();
  auto* del = new QPushButton("Delete All", this);
  auto* quar = new QPushButton("Quarantine All", this);
  auto* close = new QPushButton("Close", this);
  close->setObjectName(ControlOf(ProtectionCommand::kClose));
  row->addWidget(del);
  row->addWidget(quar);
  row->addStretch(1);
  row->addWidget(close);
  l->addLayout(row);
  // Every command is followed by Refresh. Whatever the command changed in the list or in the
  // window's shown state then appears at once.
  const auto command = [this](ProtectionCommand c) {
    program_.ClickProtectionCommand(c);
    Refresh();
  };
  connect(del, &QPushButton::clicked, this, [command] { command(ProtectionCommand::kDeleteAll); });
  connect(quar, &QPushButton::clicked, this, [command] { command(ProtectionCommand::kQuarantineAll); });
  connect(close, &QPushButton::clicked, this, [command] { command(ProtectionCommand::kClose); });
  connect(lvRTP_, &ResultListView::menuRequested, this, [this, command](const QPoint& at) {
    PopupMenu(
        ProtectionListMenu(), at,
        [command](const std::string& control) {
          ProtectionCommand c;
          // A menu control that maps to no ProtectionCommand does nothing.
          if (CommandOfControl(control, &c)) command(c);
        },
        this);
  });
}

void ProtectionWindowWidget::Refresh() {
  const ProtectionWindowView v = program_.protection_window().view();
  lvRTP_->Refresh();
  // The flag is changed only when topmost changes, because changing window flags hides a visible
  // Qt widget. The shown branch below then shows it again.
  if (v.topmost != topmost_) {
    topmost_ = v.topmost;
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost_);
  }
  if (v.shown) {
    // showNormal also restores a minimized window. raise brings it to the front on every Refresh
    // while the model says shown, even if it was already visible.
    if (!isVisible() || isMinimized()) showNormal();
    raise();
  } else if (isVisible()) {
    hide();
  }
}

void ProtectionWindowWidget::closeEvent(QCloseEvent* e) {
  // The window has no close box; a close from elsewhere only hides it.
  e->ignore();
  hide();
}

}  // namespace zefo::ui
