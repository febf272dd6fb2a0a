// The disk lock page and the attribute page of the Tools page.
#pragma once

#include <QWidget>
#include <thread>

#include "app/program.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zefo::ui {

class ResultListView;
class ProgramIcons;

// "Process Manager": lvProcess with its menu, under a filter box (name, PID or path) and a
// switch that leaves out the kernel's threads; each row shows its program's icon.
class ProcessPage : public QWidget {
 public:
  ProcessPage(Program& program, ProgramIcons* icons, QWidget* parent);
  void Refresh();
  ResultListView* list() const { return lvProcess_; }
  QLineEdit* filter() const { return filter_; }
  QCheckBox* hide_kernel_threads() const { return hide_kernel_; }

 private:
  void ApplyFilter();

  Program& program_;
  ResultListView* lvProcess_;
  QLineEdit* filter_;
  QCheckBox* hide_kernel_;
};

// "ZF-Lock": the drives with their lock status, "Lock Disk" and "Unlock Lock".
class DiskLockPage : public QWidget {
 public:
  DiskLockPage(Program& program, QWidget* parent);
  void Refresh();

 private:
  Program& program_;
  ResultListView* lvDlock_;
};

// "Set Attribute": a folder, the four attribute boxes, Scan and Stop; the walk runs on a
// thread of its own so that Stop and the window answer at once. Below, the startup list
// lvStartup with its menu.
class AttributePage : public QWidget {
 public:
  AttributePage(Program& program, ProgramIcons* icons, QWidget* parent);
  ~AttributePage() override;
  void Refresh();

 private:
  Program& program_;
  QLineEdit* txtDirPath_;
  std::array<QCheckBox*, 4> check_{};
  QPushButton *scan_, *stop_;
  QLabel *lblFileName_, *lblvalue_;
  ResultListView* lvStartup_;
  std::thread walk_;
};

}  // namespace zefo::ui
