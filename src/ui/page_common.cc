// What several pages share: the list menus and the sub-page navigation bar.
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "scan/list_menus.h"
#include "ui/pages.h"

#include "core/file_helpers.h"
#include "ui/theme.h"

namespace zefo::ui {

// Each entry becomes a separator, a submenu (when it has child items, filled recursively with the
// same handler and disabled set) or a plain action.
void AddMenuItems(QMenu* menu, const std::vector<MenuItem>& items, const std::function<void(const std::string&)>& on_item,
                  const std::set<std::string>& disabled) {
  for (const MenuItem& item : items) {
    if (item.separator()) {
      menu->addSeparator();
    } else if (!item.items.empty()) {
      AddMenuItems(menu->addMenu(QString::fromStdString(item.caption)), item.items, on_item, disabled);
    } else {
      // The name is copied so each action's lambda owns it after items is gone.
      const std::string name = item.name;
      QAction* action = menu->addAction(QString::fromStdString(item.caption), [on_item, name] { on_item(name); });
      action->setObjectName(QString::fromStdString(name));
      // Items are greyed by their control name, so every action sharing a disabled name is greyed.
      action->setEnabled(!disabled.count(name));
    }
  }
}

void PopupMenu(const MenuItem& menu, const QPoint& global_pos, const std::function<void(const std::string&)>& on_item,
               QWidget* parent, const std::set<std::string>& disabled) {
  // The menu lives on the stack. exec blocks until an item is chosen or the menu is dismissed, and
  // the chosen action's handler runs inside that call.
  QMenu popup(parent);
  popup.setObjectName(QString::fromStdString(menu.name));
  AddMenuItems(&popup, menu.items, on_item, disabled);
  popup.exec(global_pos);
}

void PopupListMenu(ListId list, const QPoint& global_pos, const std::function<void(const std::string&)>& on_item,
                   QWidget* parent, const std::set<std::string>& disabled) {
  // When the list has no menu, ListMenuOf returns null and nothing pops up.
  if (const MenuItem* menu = ListMenuOf(list)) PopupMenu(*menu, global_pos, on_item, parent, disabled);
}

// The bar's widgets are owned by the page. The caller places nav.bar in its own layout.
NavigationBar MakeNavigationBar(PageWidget* page, std::function<void()> back, std::function<void()> forward) {
  NavigationBar nav;
  nav.bar = new QWidget(page);
  auto* row = new QHBoxLayout(nav.bar);
  row->setContentsMargins(0, 0, 0, 0);
  nav.back = new QPushButton(Picture("arrow_left"), "", nav.bar);
  nav.forward = new QPushButton(Picture("arrow_right"), "", nav.bar);
  for (QPushButton* b : {nav.back, nav.forward}) {
    b->setObjectName("nav");
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(30, 28);
    b->setCursor(Qt::PointingHandCursor);
  }
  nav.title = new QLabel(nav.bar);
  nav.title->setObjectName("title");
  nav.title->setAlignment(Qt::AlignCenter);
  row->addWidget(nav.back);
  row->addWidget(nav.title, 1);
  row->addWidget(nav.forward);
  // The move functions are moved into the pairs. Each click handler holds its own copy, runs the
  // model's move, and then redraws the page.
  for (auto [button, move] : {std::pair{nav.back, std::move(back)}, std::pair{nav.forward, std::move(forward)}}) {
    QObject::connect(button, &QPushButton::clicked, page, [page, move] {
      move();
      page->Refresh();
    });
  }
  return nav;
}

// Only the buttons' enabled flags are used. Their other fields are ignored here.
void DrawNavigation(NavigationBar& nav, const Label& title, const Button& back, const Button& forward) {
  nav.title->setText(QString::fromStdString(title.text));
  nav.back->setEnabled(back.enabled);
  nav.forward->setEnabled(forward.enabled);
}

// The label is taken by value. Its text is converted only when the Program has a file system and
// the text is not empty. Otherwise it is returned unchanged.
Label HostPathLabel(Program& program, Label label) {
  if (program.environment().fs && !label.text.empty()) label.text = HostPathOfRow(*program.environment().fs, label.text);
  return label;
}

}  // namespace zefo::ui
