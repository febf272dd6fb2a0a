// The six pages of the main window. Each draws its models in Refresh() (called by the main
// window's display timer and after every click) and turns clicks into Program calls.
#pragma once

#include <set>

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "app/program.h"
#include "app/protection_state.h"
#include "history/scan_history.h"
#include "ui/program_icons.h"
#include "ui/schedule_box.h"
#include "scan/list_layouts.h"
#include "scan/list_menus.h"

class QCheckBox;
class QMenu;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class QListWidget;

namespace zefo::ui {

class PictureLabel;
class ResultListView;
class ScanKindButton;
class DiskLockPage;
class ProcessPage;
class AttributePage;
class TweakerPage;

class PageWidget : public QWidget {
 public:
  using QWidget::QWidget;
  virtual void Refresh() = 0;
};

// Pops up the menu of a list (its control names reach on_item) at a global position; the
// items named in disabled are greyed.
void PopupListMenu(ListId list, const QPoint& global_pos, const std::function<void(const std::string&)>& on_item,
                   QWidget* parent, const std::set<std::string>& disabled = {});
// Pops up a menu; its items' control names reach on_item.
void PopupMenu(const MenuItem& menu, const QPoint& global_pos, const std::function<void(const std::string&)>& on_item,
               QWidget* parent, const std::set<std::string>& disabled = {});
// Fills a menu with items (submenus, separators); their control names reach on_item.
void AddMenuItems(QMenu* menu, const std::vector<MenuItem>& items, const std::function<void(const std::string&)>& on_item,
                  const std::set<std::string>& disabled = {});

// A sub-page navigation bar: back arrow, title, forward arrow.
struct NavigationBar {
  QWidget* bar = nullptr;
  QPushButton* back = nullptr;
  QLabel* title = nullptr;
  QPushButton* forward = nullptr;
};
// back and forward are the model's moves; the page's redraw follows each.
NavigationBar MakeNavigationBar(PageWidget* page, std::function<void()> back, std::function<void()> forward);
void DrawNavigation(NavigationBar& nav, const Label& title, const Button& back, const Button& forward);
// A label that names a file, with the host's path for the machine path it holds (other
// texts stay as they are).
Label HostPathLabel(Program& program, Label label);

class HomePageWidget : public PageWidget {
 public:
  static constexpr int kItems = 7;  // the status items, the signature set last
  explicit HomePageWidget(Program& program, QWidget* parent = nullptr);
  void Refresh() override;
  // Whether a file manager is there to follow; asked now and every few seconds after.
  void SetFileManagerProbe(std::function<bool()> probe);
  // What the page last found protects, as it says it.
  ProtectionFacts facts() const;

 private:
  Program& program_;
  std::function<bool()> file_manager_probe_;
  bool file_manager_ = false;
  QTimer probe_timer_;
  PictureLabel* shield_;
  QLabel* lbSec_;
  QLabel* means_;
  QPushButton* turn_on_;
  QPushButton* update_;
  std::array<PictureLabel*, kItems> icons_{};
  std::array<QLabel*, kItems> values_{};
};

class ScanHistoryView;

class ScannerPageWidget : public PageWidget {
 public:
  explicit ScannerPageWidget(Program& program, QWidget* parent = nullptr);
  void Refresh() override;
  // Where the "Scan History" sub-page reads the scans.
  void SetHistory(std::function<ScanHistory*()> source);

 private:
  void ShowSkipped();  // the files the last scan could not finish, in a window of their own

  Program& program_;
  ScanHistoryView* history_;
  QPushButton *history_button_, *skipped_button_;
  QLabel* lSkipped_;
  NavigationBar nav_;
  QStackedWidget* stack_;
  std::array<ScanKindButton*, 4> scan_{};
  QLabel *lblFile_, *lRem_, *lScanned_, *lIgnored_, *lInFile_, *lSpeed_, *lTime_, *label4_, *label3_;
  QProgressBar* pScan_;
  QPushButton *stop_, *pause_, *skip_;
  ResultListView* lvMal_;
  QPushButton *delete_checked_, *quarantine_checked_;
};

class SettingPageWidget : public PageWidget {
 public:
  explicit SettingPageWidget(Program& program, QWidget* parent = nullptr);
  void Refresh() override;
  // What the "Scheduled Scans" box lists, adds and removes with.
  void SetSchedules(ScheduleHooks hooks);

 private:
  void AddExclusion(const QString& item);

  Program& program_;
  std::array<QCheckBox*, kOptionCount + 1> ck_{};
  QListWidget* exclusions_ = nullptr;
  ScheduleBox* schedules_ = nullptr;
};

// The Tools page's four sub-pages come from factories; the tool parts plug theirs in.
using ToolPageFactory = std::function<QWidget*(Program& program, QWidget* parent)>;
struct ToolPageFactories {
  std::array<ToolPageFactory, kToolPageCount> pages;
};

class ToolsPageWidget : public PageWidget {
 public:
  ToolsPageWidget(Program& program, const ToolPageFactories& factories, QWidget* parent = nullptr);
  void Refresh() override;

 private:
  Program& program_;
  ApplicationIcons applications_;
  ProgramIcons icons_;
  NavigationBar nav_;
  QStackedWidget* stack_;
  ProcessPage* process_ = nullptr;
  DiskLockPage* lock_ = nullptr;
  TweakerPage* tweaker_ = nullptr;
  AttributePage* attributes_ = nullptr;
};

class QuarantinePageWidget : public PageWidget {
 public:
  explicit QuarantinePageWidget(Program& program, QWidget* parent = nullptr);
  void Refresh() override;

 private:
  Program& program_;
  ResultListView* lvQuar_;
};

class AboutPageWidget : public PageWidget {
 public:
  explicit AboutPageWidget(Program& program, QWidget* parent = nullptr);
  void Refresh() override;

 private:
  Program& program_;
  NavigationBar nav_;
  QStackedWidget* stack_;
  QLabel *lDB_, *lDate_, *lSet_;
  ResultListView* lvVirLst_;
};

}  // namespace zefo::ui
