#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings_page.h"
#include "ui/pages.h"

namespace zefo::ui {

SettingPageWidget::SettingPageWidget(Program& program, QWidget* parent) : PageWidget(parent), program_(program) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(10, 4, 10, 6);
  auto* title = new QLabel("Setting", this);
  title->setObjectName("title");
  page->addWidget(title);

  const auto group = [this, page](const char* heading, std::initializer_list<int> boxes) {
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
        Refresh();
      });
    }
    page->addWidget(g);
  };
  group(kScanningHeading, {1, 2, 3, 8});
  group(kApplicationHeading, {4, 6, 7, 9});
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
  Refresh();
}

void SettingPageWidget::Refresh() {
  const Settings s = program_.settings().options();
  for (int box = 1; box <= kOptionCount; ++box) {
    ck_[box]->setTristate(s.Get(box) == 2);
    const Qt::CheckState state = s.Get(box) == 1 ? Qt::Checked : s.Get(box) == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
    if (ck_[box]->checkState() != state) ck_[box]->setCheckState(state);
  }
}

}  // namespace zefo::ui
