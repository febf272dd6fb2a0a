// A report-style list drawn from a ResultList model: its columns (widths from twips), rows
// with icon, check box and selection, header sort arrows and the newest rows kept in view.
// Clicks go back to the model: a check box ticks the row, a selection selects it, a header
// click sorts the column. Refresh() redraws when the model changed since the last drawing.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <vector>

#include "scan/result_list.h"

namespace zefo::ui {

class ResultListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultListModel(ResultList* list, QObject* parent = nullptr);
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
  ListLayout layout_;
  std::vector<ListRow> rows_;
  uint64_t revision_ = ~0ull;
};

class ResultListView : public QTableView {
  Q_OBJECT
 public:
  explicit ResultListView(ResultList* list, QWidget* parent = nullptr);
  ResultList* list() const { return model_->list(); }
  void Refresh();

 signals:
  // A right-click on the list, at a global position.
  void menuRequested(const QPoint& global_pos);

 private:
  void ApplyLayout();
  void SelectionToModel();
  void SelectionFromModel();

  ResultListModel* model_;
  bool laid_out_ = false;
  bool syncing_ = false;
  int scrolled_ = 0;
};

}  // namespace zefo::ui
