/*
 * Builds the scanner page: a navigation bar over a stack of four sub-pages (the scan buttons, the
 * current report, the detection list and the scan history), drawn from the program's scanner
 * model. Each button hands its click to the program or its scanner and then calls Refresh. Refresh
 * reads a fresh ScannerView and redraws the whole page from it, including which sub-page the stack
 * shows. The widgets keep no scan state of their own. The order in which the sub-pages are added
 * to the stack must match the values of the view's sub_page, since that value is used directly as
 * the stack index.
 */
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QDialog>
#include <QDialogButtonBox>

#include "ui/pages.h"
#include "ui/scan_history_view.h"
#include "ui/result_list_view.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace zefo::ui {
namespace {

// The picture and description of one scan button; its caption comes from the view instead.
struct ScanKind {
  const char* picture;
  const char* description;
};
// Entries are in button order: entry i goes with v.scan[i] and with ClickScan(i), so entry 2 is
// the folder scan.
constexpr ScanKind kKinds[4] = {
    {"scan_full", "Every fixed, removable and optical drive"},
    {"scan_quick", "Program Files, Windows and your Documents"},
    {"scan_custom", "A folder you choose"},
    {"scan_process", "Analysis your Apps is process in the your PC"},
};

QLabel* Caption(const char* text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName("caption");
  return l;
}

QLabel* Value(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setProperty("zefoBaseStyle", "font-weight: bold;");
  return l;
}

}  // namespace

ScannerPageWidget::ScannerPageWidget(Program& program, QWidget* parent) : PageWidget(parent), program_(program) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 0, 8, 4);
  nav_ = MakeNavigationBar(this, [this] { program_.scanner().ClickBack(); }, [this] { program_.scanner().ClickForward(); });
  page->addWidget(nav_.bar);
  stack_ = new QStackedWidget(this);
  page->addWidget(stack_, 1);

  // Scan Area: the four scan buttons.
  auto* area = new QWidget(stack_);
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(4, 8, 4, 8);
  grid->setSpacing(12);
  // Captions are read once here; Refresh later changes only whether each scan button is enabled,
  // not its text.
  const ScannerView v = program_.scanner().view();
  for (int i = 0; i < 4; ++i) {
    scan_[i] = new ScanKindButton(kKinds[i].picture, QString::fromStdString(v.scan[i].caption),
                                  kKinds[i].description, area);
    scan_[i]->setObjectName(QString("Scan%1").arg(i));
    scan_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // i / 2 and i % 2 lay the buttons out two by two: i = 3 goes to row 1, column 1, which leaves
    // row 2 for the history button.
    grid->addWidget(scan_[i], i / 2, i % 2);
    connect(scan_[i], &QAbstractButton::clicked, this, [this, i] {
      program_.ClickScan(i);
      Refresh();
    });
  }
  history_button_ = new QPushButton("Scan History", area);
  history_button_->setObjectName("historyButton");
  grid->addWidget(history_button_, 2, 1, Qt::AlignRight);
  connect(history_button_, &QPushButton::clicked, this, [this] {
    program_.scanner().OpenHistory();
    // The scanner switches to the history sub-page first; the list is then read again so that
    // Refresh shows it current.
    history_->Reload();
    Refresh();
  });
  stack_->addWidget(area);

  // Current Report: counters, bar, report lines and the job's buttons.
  auto* report = new QWidget(stack_);
  auto* rl = new QVBoxLayout(report);
  rl->setContentsMargins(4, 4, 4, 4);
  auto* panel = new QFrame(report);
  panel->setObjectName("panel");
  auto* form = new QGridLayout(panel);
  form->setContentsMargins(14, 10, 14, 10);
  form->setVerticalSpacing(6);
  form->addWidget(Caption("Processed File         :", panel), 0, 0, Qt::AlignTop);
  lblFile_ = Value(panel);
  lblFile_->setWordWrap(true);
  lblFile_->setMinimumHeight(34);
  lblFile_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // An ignored horizontal size hint lets a long path wrap inside the panel instead of widening the
  // window.
  lblFile_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  form->addWidget(lblFile_, 0, 1, 1, 3);
  // Captions and value labels are paired by index: i % 3 gives rows 1 to 3 and (i / 3) * 2 the
  // column pair, so i = 4 (Speed) lands in row 2, with its caption in column 2 and its value in
  // column 3.
  const char* captions[6] = {"File[s] Remaining", "File[s] Scanned", "File[s] Ignored", "Detected", "Speed", "Time"};
  QLabel** values[6] = {&lRem_, &lScanned_, &lIgnored_, &lInFile_, &lSpeed_, &lTime_};
  for (int i = 0; i < 6; ++i) {
    *values[i] = Value(panel);
    form->addWidget(Caption(captions[i], panel), 1 + i % 3, (i / 3) * 2);
    form->addWidget(*values[i], 1 + i % 3, (i / 3) * 2 + 1);
  }
  // What the checks could not finish, beside what was ignored; the rows open in a window.
  form->addWidget(Caption("Not Fully Scanned", panel), 4, 0);
  auto* skipped = new QHBoxLayout();
  lSkipped_ = Value(panel);
  skipped_button_ = new QPushButton("List...", panel);
  skipped_button_->setObjectName("skippedButton");
  skipped->addWidget(lSkipped_);
  skipped->addWidget(skipped_button_);
  skipped->addStretch(1);
  form->addLayout(skipped, 4, 1);
  connect(skipped_button_, &QPushButton::clicked, this, [this] { ShowSkipped(); });
  // Only the value columns stretch, so the caption columns keep their natural width.
  form->setColumnStretch(1, 1);
  form->setColumnStretch(3, 1);
  rl->addWidget(panel);
  pScan_ = new QProgressBar(report);
  pScan_->setTextVisible(true);
  rl->addWidget(pScan_);
  label4_ = new QLabel(report);
  label4_->setProperty("zefoBaseStyle", "font-size: 12pt;");
  label3_ = new QLabel(report);
  label3_->setProperty("zefoBaseStyle", "font-size: 16pt; font-weight: bold;");
  rl->addWidget(label4_);
  rl->addWidget(label3_);
  rl->addStretch(1);
  auto* buttons = new QHBoxLayout();
  stop_ = new QPushButton(report);
  pause_ = new QPushButton(report);
  skip_ = new QPushButton(report);
  buttons->addStretch(1);
  for (QPushButton* b : {stop_, pause_, skip_}) {
    b->setMinimumWidth(90);
    buttons->addWidget(b);
  }
  rl->addLayout(buttons);
  connect(stop_, &QPushButton::clicked, this, [this] {
    program_.scanner().ClickStop();
    Refresh();
  });
  connect(pause_, &QPushButton::clicked, this, [this] {
    program_.scanner().ClickPause();
    Refresh();
  });
  connect(skip_, &QPushButton::clicked, this, [this] {
    program_.scanner().ClickSkip();
    Refresh();
  });
  stack_->addWidget(report);

  // Malware Detect: the detection list and its fix buttons.
  auto* detect = new QWidget(stack_);
  auto* dl = new QVBoxLayout(detect);
  dl->setContentsMargins(0, 2, 0, 0);
  lvMal_ = new ResultListView(&program_.lists().mal, program_.environment().fs, detect);
  lvMal_->setObjectName("lvMal");
  dl->addWidget(lvMal_, 1);
  auto* fix = new QHBoxLayout();
  delete_checked_ = new QPushButton("Delete Cheked", detect);
  quarantine_checked_ = new QPushButton("Quarantine Cheked", detect);
  auto* hint = Caption("Right-click the list for more actions", detect);
  fix->addWidget(hint);
  fix->addStretch(1);
  fix->addWidget(delete_checked_);
  fix->addWidget(quarantine_checked_);
  dl->addLayout(fix);
  // Shared by both fix buttons and the context menu, so that every detection command goes through
  // the program and is followed by a redraw.
  const auto command = [this](const std::string& control) {
    program_.ClickDetectionCommand(control);
    Refresh();
  };
  // The control names are what ClickDetectionCommand tells apart: Delete sends "jcbutton2" and
  // Quarantine sends "jcbutton3".
  connect(delete_checked_, &QPushButton::clicked, this, [command] { command("jcbutton2"); });
  connect(quarantine_checked_, &QPushButton::clicked, this, [command] { command("jcbutton3"); });
  connect(lvMal_, &ResultListView::menuRequested, this,
          [this, command](const QPoint& at) { PopupListMenu(ListId::kMal, at, command, this); });
  stack_->addWidget(detect);

  // The history is the fourth sub-page, at stack index 3.
  history_ = new ScanHistoryView(stack_);
  stack_->addWidget(history_);

  // Draws once at the end, so the page opens on the sub-page the model names, with its captions
  // and button states, rather than on the stack's first page.
  Refresh();
}

// history_ is made in the constructor, so this can be called at any time after construction.
void ScannerPageWidget::SetHistory(std::function<ScanHistory*()> source) { history_->SetSource(std::move(source)); }

void ScannerPageWidget::ShowSkipped() {
  QDialog dialog(this);
  dialog.setWindowTitle("Not Fully Scanned");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("The checks could not finish these files; they are not known to be clean.", &dialog));
  // The dialog lists the program's skipped rows. exec blocks until Close, and the widgets are
  // parented to the dialog on the stack, so they go away when this method returns.
  auto* list = new ResultListView(&program_.lists().skipped, program_.environment().fs, &dialog);
  list->setObjectName("lvSkipped");
  list->Refresh();
  layout->addWidget(list, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(640, 320);
  dialog.exec();
}

void ScannerPageWidget::Refresh() {
  const ScannerView v = program_.scanner().view();
  DrawNavigation(nav_, v.lScan, v.cmdBack, v.cmdForward);
  stack_->setCurrentIndex(static_cast<int>(v.sub_page));
  for (int i = 0; i < 4; ++i) scan_[i]->setEnabled(v.scan[i].enabled);
  Draw(lblFile_, HostPathLabel(program_, v.lblFile));
  Draw(lRem_, v.lRem);
  Draw(lScanned_, v.lScanned);
  Draw(lIgnored_, v.lIgnored);
  Draw(lSkipped_, v.lSkipped);
  // This button follows the skipped list's row count, not the view, so it is off whenever nothing
  // is listed.
  skipped_button_->setEnabled(program_.lists().skipped.RowCount() > 0);
  Draw(lInFile_, v.lInFile);
  Draw(lSpeed_, v.lSpeed);
  Draw(lTime_, v.lTime);
  Draw(label4_, v.label4);
  Draw(label3_, v.label3);
  // QProgressBar takes int, so a 64-bit maximum is clamped: 3,000,000,000 becomes 2,147,483,647.
  // The value is then clamped to that maximum.
  const int maximum = static_cast<int>(std::min<int64_t>(v.pScan.maximum, INT32_MAX));
  if (pScan_->maximum() != maximum) pScan_->setMaximum(maximum);
  pScan_->setValue(static_cast<int>(std::min<int64_t>(v.pScan.value, maximum)));
  pScan_->setFormat(QString::fromStdString(v.pScan.text));
  // Stop, Pause and Skip take both their caption and their enabled state from the model on every
  // redraw, so their text can change with the job's state.
  const std::pair<QPushButton*, const Button*> buttons[] = {{stop_, &v.cmdStop}, {pause_, &v.cmdPause}, {skip_, &v.cmdSkip}};
  for (const auto& [widget, model] : buttons) {
    widget->setText(QString::fromStdString(model->caption));
    widget->setEnabled(model->enabled);
  }
  // The detection list is redrawn last, after the program may have changed its rows.
  lvMal_->Refresh();
}

}  // namespace zefo::ui
