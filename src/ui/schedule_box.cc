/*
 * Shows the scheduled scans read through ScheduleHooks, adds one through a dialog and removes the
 * selected one. shown_ holds the schedules last read, in the same order as the list rows, so
 * Remove can map the current row to a schedule id. Until SetHooks supplies all three hooks, the
 * list shows a not-available line and Add is off. After every add or remove, Reload reads the list
 * again from the hooks.
 */
#include "ui/schedule_box.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zefo::ui {
ScheduleBox::ScheduleBox(QWidget* parent) : QGroupBox("Scheduled Scans :", parent) {
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("lstSched");
  list_->setToolTip("Scans that run at their time, also when the program is closed");
  // The list is three text rows tall, plus 8 pixels for the frame.
  list_->setFixedHeight(list_->fontMetrics().height() * 3 + 8);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setTextElideMode(Qt::ElideMiddle);  // a long folder keeps its start and its end
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout();
  add_ = new QPushButton("Add...", this);
  add_->setObjectName("cmdSchedAdd");
  remove_ = new QPushButton("Remove", this);
  remove_->setObjectName("cmdSchedRemove");
  for (QPushButton* b : {add_, remove_}) {
    b->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(add_, &QPushButton::clicked, this, [this] { AddFromDialog(); });
  connect(remove_, &QPushButton::clicked, this, [this] {
    const int row = list_->currentRow();
    // The row must index shown_: with no selection it is -1, and a placeholder line in row 0 has
    // no schedule behind it.
    if (row < 0 || row >= static_cast<int>(shown_.size()) || !hooks_.available()) return;
    hooks_.remove(shown_[static_cast<size_t>(row)].id);
    Reload();
  });
  // Hooks are empty at construction, so this first Reload shows the not-available state.
  Reload();
}

void ScheduleBox::SetHooks(ScheduleHooks hooks) {
  hooks_ = std::move(hooks);
  Reload();
}

void ScheduleBox::Reload() {
  list_->clear();
  shown_ = hooks_.available() ? hooks_.list() : std::vector<Schedule>();
  for (const Schedule& s : shown_) {
    list_->addItem(QString::fromStdString(DescribeSchedule(s)));
    // The tooltip repeats the full text, since the middle of a long line is elided.
    list_->item(list_->count() - 1)->setToolTip(list_->item(list_->count() - 1)->text());
  }
  if (!hooks_.available()) list_->addItem("Scheduled scans are not available here.");
  else if (shown_.empty()) list_->addItem("No scan is scheduled.");
  add_->setEnabled(hooks_.available());
  // shown_ is also empty without hooks, so Remove is off in that case too.
  remove_->setEnabled(!shown_.empty());
}

void ScheduleBox::AddFromDialog() {
  QDialog dialog(this);
  dialog.setObjectName("scheduleDialog");
  dialog.setWindowTitle("Add Scheduled Scan");
  auto* form = new QFormLayout(&dialog);
  auto* every = new QComboBox(&dialog);
  every->setObjectName("cbEvery");
  every->addItems({"Every day", "Every week"});
  auto* day = new QComboBox(&dialog);
  day->setObjectName("cbDay");
  for (const char* d : kScheduleDays) day->addItem(d);
  // The day only matters for "Every week" (index 1); the connection below turns it on and off.
  day->setEnabled(false);
  connect(every, &QComboBox::currentIndexChanged, day, [day](int i) { day->setEnabled(i == 1); });
  auto* time = new QTimeEdit(QTime(12, 0), &dialog);
  time->setObjectName("teTime");
  time->setDisplayFormat("HH:mm");
  auto* target = new QComboBox(&dialog);
  target->setObjectName("cbTarget");
  target->addItems({"Quick Scan", "Full Scan", "A folder"});
  auto* folder = new QLineEdit(&dialog);
  folder->setObjectName("leFolder");
  auto* browse = new QPushButton("Browse...", &dialog);
  auto* folder_row = new QHBoxLayout();
  folder_row->addWidget(folder, 1);
  folder_row->addWidget(browse);
  const auto folder_on = [folder, browse](int i) {
    folder->setEnabled(i == 2);
    browse->setEnabled(i == 2);
  };
  // Sets the starting state for the first target, since the signal fires only when the choice
  // changes.
  folder_on(0);
  connect(target, &QComboBox::currentIndexChanged, &dialog, folder_on);
  connect(browse, &QPushButton::clicked, &dialog, [&dialog, folder] {
    const QString picked = QFileDialog::getExistingDirectory(&dialog, "Folder to scan", QDir::homePath());
    if (!picked.isEmpty()) folder->setText(picked);
  });
  form->addRow("Repeat", every);
  form->addRow("Day", day);
  form->addRow("At", time);
  form->addRow("Scan", target);
  form->addRow("Folder", folder_row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  // If either the choices are rejected or the add hook refuses, the error is shown and the dialog
  // stays open for another try. Capturing locals by reference holds because exec blocks in this
  // method.
  connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    Schedule s;
    std::string error;
    // The indices go through as they stand (0 day or 1 week; 0 Quick, 1 Full, 2 folder), with the
    // time as "HH:mm", for example "09:05".
    if (!ScheduleFromChoices(every->currentIndex(), day->currentIndex(), time->time().toString("HH:mm").toStdString(),
                    target->currentIndex(), folder->text().toStdString(), &s, &error) ||
        !hooks_.add(s, &error)) {
      QMessageBox::warning(&dialog, "Add Scheduled Scan", QString::fromStdString(error));
      return;
    }
    dialog.accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.exec();
  // Reads again whether the dialog was accepted or cancelled, so an added schedule shows at once.
  Reload();
}

}  // namespace zefo::ui
