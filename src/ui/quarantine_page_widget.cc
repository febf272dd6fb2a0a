/*
 * Shows the quarantine list under a title and a hint. Choices from the list's popup menu are
 * turned into QuarantineCommands and sent to the Program. After every menu choice, Refresh redraws
 * the list from the model.
 */
#include <QLabel>
#include <QVBoxLayout>

#include "ui/pages.h"
#include "ui/result_list_view.h"

namespace zefo::ui {

QuarantinePageWidget::QuarantinePageWidget(Program& program, QWidget* parent) : PageWidget(parent), program_(program) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 4, 8, 6);
  auto* title = new QLabel("Quarantine", this);
  title->setObjectName("title");
  page->addWidget(title);
  lvQuar_ = new ResultListView(&program_.lists().quar, program_.environment().fs, this);
  lvQuar_->setObjectName("lvQuar");
  page->addWidget(lvQuar_, 1);
  auto* hint = new QLabel("Right-click a file to restore it or delete it for good.", this);
  hint->setObjectName("caption");
  page->addWidget(hint);
  connect(lvQuar_, &ResultListView::menuRequested, this, [this](const QPoint& at) {
    PopupListMenu(ListId::kQuar, at,
                  [this](const std::string& control) {
                    QuarantineCommand command;
                    // A control that maps to no QuarantineCommand sends nothing.
                    if (CommandOfControl(control, &command)) program_.ClickQuarantineCommand(command);
                    // Refresh runs whether or not a command was sent. This is cheap, because the
                    // list view redraws only when the list's revision has moved.
                    Refresh();
                  },
                  this);
  });
}

void QuarantinePageWidget::Refresh() { lvQuar_->Refresh(); }

}  // namespace zefo::ui
