// A report-style list drawn from a ResultList model: its columns (widths from twips, widened
// to what the header and the rows hold as rows arrive), rows with icon, check box and
// selection, header sort arrows and the newest rows kept in view. File-path columns show the
// host's path, with the machine path in the tooltip. Clicks go back to the model: a check
// box ticks the row, a selection selects it, a header click sorts the column. Refresh()
// redraws when the model changed since the last drawing.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "scan/result_list.h"

namespace zefo::ui {

// A row's own icon (a program's), or a null icon for the layout's picture.
using RowIconFn = std::function<QIcon(const ListRow& row)>;

class ResultListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // fs: the machine whose paths the file-path columns hold; none: shown as they are.
  ResultListModel(ResultList* list, FileSystem* fs, QObject* parent = nullptr);
  void SetRowIcons(RowIconFn icons) { icons_ = std::move(icons); }
  // What a cell shows (the host path of a file-path column).
  QString Shown(const ListRow& row, int column) const;
  ResultList* list() const { return list_; }
  // Takes the model's rows again when they changed; true when they did.
  bool Sync();
  const std::vector<ListRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  ResultList* list_;
  FileSystem* fs_;
  RowIconFn icons_;
  ListLayout layout_;
  std::vector<ListRow> rows_;
  uint64_t revision_ = ~0ull;
  mutable std::unordered_map<std::string, QString> host_paths_;  // machine path -> shown
};

class ResultListView : public QTableView {
  Q_OBJECT
 public:
  ResultListView(ResultList* list, FileSystem* fs, QWidget* parent = nullptr);
  ResultList* list() const { return model_->list(); }
  void Refresh();
  void SetRowIcons(RowIconFn icons) { model_->SetRowIcons(std::move(icons)); }
  // Which rows are shown (all without a filter); applied again now and on every change.
  void SetRowFilter(std::function<bool(const ListRow& row)> shown);
  int shown_rows() const;

 signals:
  // A right-click on the list, at a global position.
  void menuRequested(const QPoint& global_pos);

 private:
  // A list that comes into view starts at its first column (the name beside its path).
  void showEvent(QShowEvent* e) override;
  void ApplyLayout();
  void SelectionToModel();
  void SelectionFromModel();
  void ApplyRowFilter();
  // Widens the columns to the header and to the rows from `first` on (never past a limit).
  void FitColumns(size_t first);

  ResultListModel* model_;
  std::function<bool(const ListRow& row)> filter_;
  size_t fitted_rows_ = 0;
  bool header_fitted_ = false;
  bool laid_out_ = false;
  bool syncing_ = false;
  int scrolled_ = 0;
};

}  // namespace zefo::ui
