/*
 * Builds three tool pages. Each shows a ResultListView over one of program_.lists(), passes its
 * buttons and menu commands to the program, and then calls Refresh to redraw from the model.
 * ProcessPage adds a text filter and a kernel-thread switch that feed the process manager's row
 * filter. DiskLockPage adds lock and unlock buttons. AttributePage sets attribute boxes and a
 * folder on the attribute tool, runs the tool's scan on a worker thread held in walk_, and also
 * shows the start-up list, whose context menu follows the start-up model's menu state.
 */
#include "ui/tool_pages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/pages.h"
#include "ui/program_icons.h"
#include "ui/result_list_view.h"

namespace zefo::ui {

ProcessPage::ProcessPage(Program& program, ProgramIcons* icons, QWidget* parent) : QWidget(parent), program_(program) {
  setObjectName("processPage");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 2, 0, 0);
  auto* bar = new QHBoxLayout();
  filter_ = new QLineEdit(this);
  filter_->setObjectName("processFilter");
  filter_->setPlaceholderText("Filter by name, PID or path");
  filter_->setClearButtonEnabled(true);
  hide_kernel_ = new QCheckBox("Hide kernel threads", this);
  hide_kernel_->setObjectName("hideKernelThreads");
  hide_kernel_->setChecked(true);  // the user's programs first
  bar->addWidget(filter_, 1);
  bar->addWidget(hide_kernel_);
  l->addLayout(bar);
  // The process list is drawn from its model as it fills.
  lvProcess_ = new ResultListView(&program_.lists().process, program_.environment().fs, this);
  lvProcess_->setObjectName("lvProcess");
  // System rows get no icon; other rows take the icon ProgramIcons gives for column 9.
  lvProcess_->SetRowIcons([icons](const ListRow& row) { return row.system_row ? QIcon() : icons->Of(row.Column(9)); });
  l->addWidget(lvProcess_, 1);
  connect(lvProcess_, &ResultListView::menuRequested, this, [this](const QPoint& at) {
    // The chosen menu entry's control name goes to the program, and the list is redrawn
    // afterwards.
    PopupListMenu(ListId::kProcess, at,
                  [this](const std::string& control) {
                    program_.ClickProcessCommand(control);
                    Refresh();
                  },
                  this);
  });
  connect(filter_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(hide_kernel_, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
  // Runs once so the initial hide-kernel setting already filters the first view.
  ApplyFilter();
}

void ProcessPage::ApplyFilter() {
  ProcessManager& manager = program_.process_manager();
  manager.SetFilter(filter_->text().toStdString(), hide_kernel_->isChecked());
  // The manager decides whether anything is filtered. With nothing to filter, the view gets a null
  // filter and shows every row; otherwise each row is asked of manager.Shows.
  if (!manager.filtering()) {
    lvProcess_->SetRowFilter(nullptr);
    return;
  }
  // The lambda holds a reference to the program's manager, so it reads the current filter each
  // time the view asks.
  lvProcess_->SetRowFilter([&manager](const ListRow& row) { return manager.Shows(row); });
}

void ProcessPage::Refresh() { lvProcess_->Refresh(); }

DiskLockPage::DiskLockPage(Program& program, QWidget* parent) : QWidget(parent), program_(program) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 2, 0, 0);
  lvDlock_ = new ResultListView(&program_.lists().dlock, program_.environment().fs, this);
  lvDlock_->setObjectName("lvDlock");
  l->addWidget(lvDlock_, 1);
  auto* row = new QHBoxLayout();
  auto* hint = new QLabel("Tick the drives, then lock or unlock them.", this);
  hint->setObjectName("caption");
  row->addWidget(hint);
  row->addStretch(1);
  // One button per lock command, named by ControlOf for that command. Each click goes to the
  // program and then redraws the drive list.
  for (const auto& [command, caption] :
       {std::pair{LockCommand::kLock, "Lock Disk"}, std::pair{LockCommand::kUnlock, "Unlock Lock"}}) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(ControlOf(command));
    connect(b, &QPushButton::clicked, this, [this, command] {
      program_.ClickLockCommand(command);
      Refresh();
    });
    row->addWidget(b);
  }
  l->addLayout(row);
}

void DiskLockPage::Refresh() { lvDlock_->Refresh(); }

AttributePage::AttributePage(Program& program, ProgramIcons* icons, QWidget* parent)
    : QWidget(parent), program_(program) {
  auto* g = new QGridLayout(this);
  g->setContentsMargins(8, 8, 8, 8);
  auto* heading = new QLabel("Set Attribute For File / Folder", this);
  heading->setObjectName("heading");
  g->addWidget(heading, 0, 0, 1, 4);
  txtDirPath_ = new QLineEdit(this);
  txtDirPath_->setReadOnly(true);
  txtDirPath_->setObjectName("txtDirPath");
  auto* browse = new QPushButton("Browse", this);
  g->addWidget(txtDirPath_, 1, 0, 1, 3);
  g->addWidget(browse, 1, 3);
  const char* boxes[4] = {"Archive", "Read-Only", "Hidden", "System"};
  // Box i maps to attribute index i in the tool, in the order of the captions above.
  for (int i = 0; i < 4; ++i) {
    check_[i] = new QCheckBox(boxes[i], this);
    check_[i]->setObjectName(QString("Check1_%1").arg(i));
    g->addWidget(check_[i], 2, i);
    connect(check_[i], &QCheckBox::toggled, this, [this, i](bool on) { program_.attribute_tool().SetBox(i, on); });
  }
  scan_ = new QPushButton("Scan", this);
  stop_ = new QPushButton("Stop", this);
  g->addWidget(scan_, 3, 2);
  g->addWidget(stop_, 3, 3);
  lblFileName_ = new QLabel(this);
  lblFileName_->setObjectName("caption");
  // An ignored horizontal size policy keeps a long scanned path from widening the grid; the label
  // is cut instead.
  lblFileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  g->addWidget(lblFileName_, 4, 0, 1, 4);
  g->addWidget(new QLabel("Fle(s)", this), 5, 0);
  lblvalue_ = new QLabel(this);
  g->addWidget(lblvalue_, 5, 1, 1, 3);
  // What starts at logon, refreshed each time the tool pages come to this page.
  auto* startup = new QLabel("Start-Up Programs", this);
  startup->setObjectName("heading");
  g->addWidget(startup, 6, 0, 1, 4);
  lvStartup_ = new ResultListView(&program_.lists().startup, program_.environment().fs, this);
  lvStartup_->setObjectName("lvStartup");
  // Only rows marked kStartupIconProgram get an icon, taken from column 4.
  lvStartup_->SetRowIcons([icons](const ListRow& row) {
    return row.icon == kStartupIconProgram ? icons->Of(row.Column(4)) : QIcon();
  });
  g->addWidget(lvStartup_, 7, 0, 1, 4);
  g->setRowStretch(7, 1);
  connect(lvStartup_, &ResultListView::menuRequested, this, [this](const QPoint& at) {
    // The menu state is read each time the menu opens. mnES and mnDS are disabled when the model
    // says enabling or disabling is unavailable.
    const StartupMenuState state = program_.startup().MenuState();
    std::set<std::string> disabled;
    if (!state.enable) disabled.insert("mnES");
    if (!state.disable) disabled.insert("mnDS");
    PopupListMenu(ListId::kStartup, at,
                  [this](const std::string& control) {
                    program_.startup().MenuCommand(control);
                    Refresh();
                  },
                  this, disabled);
  });
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString host = QFileDialog::getExistingDirectory(this, "Select Driver or Folder to set Attribute");
    // A cancelled dialog gives an empty string and leaves the folder as it was. The host path is
    // turned into the machine path the tool works in, and HostPathLabel turns it back for display
    // in Refresh.
    if (!host.isEmpty()) program_.attribute_tool().SetFolder(program_.environment().fs->ToMachinePath(host.toStdString()));
    Refresh();
  });
  connect(scan_, &QPushButton::clicked, this, [this] {
    // Only one walk runs at a time. Assigning to a std::thread that is still joinable calls
    // std::terminate, so a finished earlier walk is joined before the new one replaces it.
    if (program_.attribute_tool().running()) return;
    if (walk_.joinable()) walk_.join();
    // ClickScan runs off the event loop so the window stays responsive; the scan's state is read
    // back through view() in Refresh.
    walk_ = std::thread([this] { program_.attribute_tool().ClickScan(); });
    Refresh();
  });
  // Stop only asks the tool to stop. The thread is joined at the next scan or in the destructor.
  connect(stop_, &QPushButton::clicked, this, [this] { program_.attribute_tool().ClickStop(); });
  Refresh();
}

AttributePage::~AttributePage() {
  // The worker captures this, so the page asks the tool to stop and waits for the thread before
  // its members go away.
  program_.attribute_tool().ClickStop();
  if (walk_.joinable()) walk_.join();
}

void AttributePage::Refresh() {
  const AttributeToolView v = program_.attribute_tool().view();
  txtDirPath_->setText(QString::fromStdString(HostPathLabel(program_, Label{v.txtDirPath}).text));
  scan_->setEnabled(v.scan_enabled);
  // The attribute boxes take their enabled state from the same view field as Scan.
  for (QCheckBox* c : check_) c->setEnabled(v.scan_enabled);
  lblFileName_->setText(QString::fromStdString(HostPathLabel(program_, Label{v.lblFileName}).text));
  lblvalue_->setText(QString::fromStdString(v.lblvalue));
  lvStartup_->Refresh();
}

}  // namespace zefo::ui
