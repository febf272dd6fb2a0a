/*
 * Shows the scan history as two tables in a vertical splitter: past scans above, and the
 * detections of the chosen scan below. Reload asks source_ for the ScanHistory each time, lists up
 * to 500 scans, and selects again the scan that was current. Choosing a scan makes ShowScan fill
 * the detections table, using the scan's id stored in column 0 of each row under kIdRole.
 */
#include "ui/scan_history_view.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zefo::ui {
namespace {

// The role lies past Qt's own roles, so the id never clashes with text or tooltips.
constexpr int kIdRole = Qt::UserRole + 1;

QTreeWidget* Table(const QStringList& headers, QWidget* parent) {
  auto* t = new QTreeWidget(parent);
  // A flat list, with no expand arrows in front of the rows.
  t->setRootIsDecorated(false);
  t->setUniformRowHeights(true);
  t->setAlternatingRowColors(true);
  t->setHeaderLabels(headers);
  t->header()->setStretchLastSection(true);
  return t;
}

QString Duration(int64_t ms) {
  // Negative durations count as zero. Under a minute, tenths of seconds are shown: 12345 ms gives
  // "12.3 s". From a minute on, whole minutes and seconds: 125400 ms is 125 s, which gives "2 min
  // 5 s".
  if (ms < 0) ms = 0;
  if (ms < 60000) return QString("%1 s").arg(ms / 1000.0, 0, 'f', 1);
  const int64_t s = ms / 1000;
  return QString("%1 min %2 s").arg(s / 60).arg(s % 60);
}

}  // namespace

QString HistoryTime(int64_t unix_ms) {
  // Milliseconds since the epoch, in local time, with the day in the month written without a
  // leading zero.
  return QDateTime::fromMSecsSinceEpoch(unix_ms).toLocalTime().toString("d MMM yyyy HH:mm");
}

ScanHistoryView::ScanHistoryView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 0);
  status_ = new QLabel(this);
  status_->setObjectName("caption");
  layout->addWidget(status_);
  auto* split = new QSplitter(Qt::Vertical, this);
  // The long texts last, where the column takes the rest of the width.
  scans_ = Table({"Started", "Kind", "Scanned", "Detected", "Time", "Target"}, split);
  scans_->setObjectName("historyScans");
  detections_ = Table({"Virus Name", "Action", "Size [B]", "Virus Path"}, split);
  detections_->setObjectName("historyDetections");
  split->addWidget(scans_);
  split->addWidget(detections_);
  // The detections of the scan chosen get the larger part: there are more of them to read.
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 1);
  connect(scans_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // A null item, as when the table is cleared, shows nothing.
    if (item) ShowScan(item->data(0, kIdRole).toLongLong());
  });
}

void ScanHistoryView::Reload() {
  ScanHistory* history = source_ ? source_() : nullptr;
  // The current scan's id, or 0 when none is current, is read before clearing so that scan can be
  // chosen again.
  const int64_t chosen = scans_->currentItem() ? scans_->currentItem()->data(0, kIdRole).toLongLong() : 0;
  scans_->clear();
  detections_->clear();
  if (!history) {
    status_->setText("No scan history is kept.");
    return;
  }
  const std::vector<HistoryScan> scans = history->List(500);
  status_->setText(scans.empty() ? QString("No scan has been recorded yet.")
                                 : QString("%1 scan[s] recorded. Choose one to see its detections.").arg(scans.size()));
  QTreeWidgetItem* again = nullptr;
  for (const HistoryScan& s : scans) {
    QString target = s.targets.empty() ? QString() : QString::fromStdString(s.targets.front());
    // Three targets give the first one followed by " and 2 more"; the tooltip lists them all.
    if (s.targets.size() > 1) target += QString(" and %1 more").arg(s.targets.size() - 1);
    auto* item = new QTreeWidgetItem(scans_, {HistoryTime(s.start_ms), QString::fromStdString(s.kind),
                                              QString::number(s.scanned), QString::number(s.detected),
                                              Duration(s.end_ms - s.start_ms), target});
    item->setData(0, kIdRole, static_cast<qlonglong>(s.id));
    QStringList all;
    for (const std::string& t : s.targets) all << QString::fromStdString(t);
    item->setToolTip(5, all.join("\n"));
    // A scan that detected something shows its count in dark red.
    if (s.detected > 0) item->setForeground(3, QColor(0x99, 0, 0));
    if (s.id == chosen) again = item;
  }
  // The last column is left out, since it stretches to the remaining width.
  for (int c = 0; c < scans_->columnCount() - 1; ++c) scans_->resizeColumnToContents(c);
  // Setting the current item fires currentItemChanged, which shows that scan's detections again.
  if (again) scans_->setCurrentItem(again);
}

void ScanHistoryView::ShowScan(int64_t id) {
  detections_->clear();
  ScanHistory* history = source_ ? source_() : nullptr;
  HistoryScan scan;
  // With no history, or an id the history cannot show, the detections table stays empty.
  if (!history || !history->Show(id, &scan)) return;
  for (const HistoryDetection& d : scan.detections) {
    auto* item = new QTreeWidgetItem(detections_, {QString::fromStdString(d.name),
                                                   d.action.empty() ? QString("none") : QString::fromStdString(d.action),
                                                   QString::fromStdString(d.size), QString::fromStdString(d.path)});
    item->setToolTip(3, QString::fromStdString(d.path));
  }
  for (int c = 0; c < detections_->columnCount() - 1; ++c) detections_->resizeColumnToContents(c);
}

}  // namespace zefo::ui
