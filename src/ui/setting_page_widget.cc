/*
 * Builds the settings page: option check boxes in two groups, an exclusion list with add and
 * remove controls, the scheduled-scan box and a save button. Every control passes its action to
 * program_.settings() and then calls Refresh, which redraws the boxes and the list from the model,
 * so the widgets keep no state of their own. Check boxes live in ck_, indexed by option number.
 * Refresh walks the numbers from 1 to kOptionCount, so ck_ must hold a widget for each of them
 * before the first Refresh at the end of the constructor.
 */
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings_page.h"
#include "ui/schedule_box.h"
#include "ui/pages.h"

namespace zefo::ui {

SettingPageWidget::SettingPageWidget(Program& program, QWidget* parent) : PageWidget(parent), program_(program) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(10, 4, 10, 6);
  auto* title = new QLabel("Setting", this);
  title->setObjectName("title");
  page->addWidget(title);

  // The option groups on the left, the exclusions on the right.
  auto* columns = new QHBoxLayout();
  auto* options = new QVBoxLayout();
  columns->addLayout(options, 3);
  page->addLayout(columns);
  // Makes one titled group box with a check box per option number. Each box takes its caption from
  // OptionCaption and its object name from the number, so option 8 becomes ck8.
  const auto group = [this, options](const char* heading, std::initializer_list<int> boxes) {
    auto* g = new QGroupBox(heading, this);
    auto* l = new QVBoxLayout(g);
    l->setSpacing(7);
    for (int box : boxes) {
      ck_[box] = new QCheckBox(OptionCaption(box), g);
      ck_[box]->setObjectName(QString("ck%1").arg(box));
      ck_[box]->setCursor(Qt::PointingHandCursor);
      l->addWidget(ck_[box]);
      // The box's value lives in the model: a click goes there and the box redraws from it.
      connect(ck_[box], &QCheckBox::clicked, this, [this, box] {
        program_.settings().ClickBox(box);
        // clicked fires only on user clicks, never on setCheckState, so this Refresh cannot loop
        // back into ClickBox.
        Refresh();
      });
    }
    options->addWidget(g);
  };
  // Options 0 and 5 sit in neither group; they are made as hidden boxes further down so ck_ still
  // has a widget for them.
  group(kScanningHeading, {1, 2, 3, 8});
  group(kApplicationHeading, {4, 6, 7, 9});
  options->addStretch(1);

  auto* excl = new QGroupBox(kExclusionsHeading, this);
  auto* el = new QVBoxLayout(excl);
  exclusions_ = new QListWidget(excl);
  exclusions_->setObjectName("lstExcl");
  exclusions_->setToolTip("Folders, files and extensions every scan leaves out");
  el->addWidget(exclusions_, 1);
  // "Add" offers a folder, a file or an extension; with "Remove" beside it the box stays
  // narrow enough for the scheduled scans below it.
  auto* eb = new QHBoxLayout();
  el->addLayout(eb);
  auto* add = new QPushButton("Add", excl);
  add->setObjectName("cmdExAdd");
  add->setCursor(Qt::PointingHandCursor);
  // The menu is parented to the button and is deleted with it. setMenu makes the button open the
  // menu when pressed.
  auto* menu = new QMenu(add);
  const auto item = [this, menu](const char* text, const char* name, std::function<void()> pick) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, std::move(pick));
  };
  item("Folder...", "cmdExFolder", [this] {
    AddExclusion(QFileDialog::getExistingDirectory(this, "Exclude a folder", QDir::homePath()));
  });
  item("File...", "cmdExFile", [this] {
    AddExclusion(QFileDialog::getOpenFileName(this, "Exclude a file", QDir::homePath()));
  });
  item("Extension...", "cmdExExt", [this] {
    AddExclusion(QInputDialog::getText(this, "Exclude an extension", "Extension (such as iso):"));
  });
  add->setMenu(menu);
  auto* remove = new QPushButton("Remove", excl);
  remove->setObjectName("cmdExRemove");
  remove->setCursor(Qt::PointingHandCursor);
  connect(remove, &QPushButton::clicked, this, [this] {
    // currentRow is -1 when nothing is selected. The cast to size_t comes only after the check,
    // because -1 would wrap to a huge index.
    const int row = exclusions_->currentRow();
    if (row < 0) return;
    program_.settings().RemoveExclusion(static_cast<size_t>(row));
    Refresh();
  });
  eb->addWidget(add);
  eb->addWidget(remove);
  auto* right = new QVBoxLayout();
  right->addWidget(excl, 1);
  schedules_ = new ScheduleBox(this);
  right->addWidget(schedules_);
  columns->addLayout(right, 2);
  // These boxes are never shown or connected; they exist so ck_ has an entry at these indices.
  for (int hidden : {0, 5}) {
    ck_[hidden] = new QCheckBox(OptionCaption(hidden), this);
    ck_[hidden]->setObjectName(QString("ck%1").arg(hidden));
    ck_[hidden]->hide();
  }
  page->addStretch(1);
  auto* save = new QPushButton(kSaveAndApply, this);
  save->setObjectName("cmdSSet");
  save->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(save);
  page->addLayout(row);
  connect(save, &QPushButton::clicked, this, [this] {
    program_.settings().ClickSaveAndApply();
    Refresh();
  });
  // First draw from the model, once every widget exists.
  Refresh();
}

// Passes the hooks on to the scheduled-scan box made in the constructor.
void SettingPageWidget::SetSchedules(ScheduleHooks hooks) { schedules_->SetHooks(std::move(hooks)); }

// Shared by the three Add menu actions. QFileDialog and QInputDialog both return an empty string
// when cancelled, and an empty extension confirmed in the text dialog is skipped the same way.
void SettingPageWidget::AddExclusion(const QString& item) {
  if (item.isEmpty()) return;  // the dialog was cancelled
  program_.settings().AddExclusion(item.toStdString());
  Refresh();
}

void SettingPageWidget::Refresh() {
  const std::vector<std::string> items = program_.settings().exclusions();
  // The list is rebuilt only when its length or any row text differs from the model. A Refresh
  // caused by a check box click therefore keeps the user's selection and scroll position.
  if (exclusions_->count() != static_cast<int>(items.size()) ||
      [&] {
        for (size_t i = 0; i < items.size(); ++i) {
          if (exclusions_->item(static_cast<int>(i))->text().toStdString() != items[i]) return true;
        }
        return false;
      }()) {
    exclusions_->clear();
    for (const std::string& item : items) {
      exclusions_->addItem(QString::fromStdString(item));
      exclusions_->item(exclusions_->count() - 1)->setToolTip(QString::fromStdString(item));  // long paths are cut
    }
  }
  const Settings s = program_.settings().options();
  for (int box = 1; box <= kOptionCount; ++box) {
    // Tristate is on only while the model holds 2, so a user click cannot cycle a box into the
    // partial state. The model value 1 maps to checked, 2 to partial and anything else to
    // unchecked.
    ck_[box]->setTristate(s.Get(box) == 2);
    const Qt::CheckState state = s.Get(box) == 1 ? Qt::Checked : s.Get(box) == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
    // Setting the state only on a change avoids needless stateChanged signals and repaints.
    if (ck_[box]->checkState() != state) ck_[box]->setCheckState(state);
  }
}

}  // namespace zefo::ui
