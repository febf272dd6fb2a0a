/*
 * Draws a ResultList in a QTableView. ResultListModel holds a copy of the list. Sync copies the
 * rows and layout again whenever the list's revision moves. It resets the Qt model when the row
 * count or the columns change, and otherwise signals that every cell changed.
 * ResultListView::Refresh drives the redraw in this order: sync, lay out the columns once the list
 * is laid out, widen columns for new rows, reapply the filter, copy the selection in, set the sort
 * arrow, and scroll to the bottom. User edits go straight back to the ResultList: ticked check
 * boxes, selections and header clicks.
 */
#include "ui/result_list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include "core/file_helpers.h"
#include "ui/theme.h"

namespace zefo::ui {

// A fitted column is never wider than this (a long path is cut, its tooltip whole).
constexpr int kMaxFittedColumnPixels = 520;
// Room beside a cell's text: margins, and the icon and check box of the first column.
constexpr int kCellPadding = 14, kFirstColumnExtra = 42, kHeaderPadding = 26;

ResultListModel::ResultListModel(ResultList* list, FileSystem* fs, QObject* parent)
    : QAbstractTableModel(parent), list_(list), fs_(fs) {}

QString ResultListModel::Shown(const ListRow& row, int c) const {
  const std::string& text = row.Column(c + 1);
  // List columns are numbered from 1 and Qt's from 0, hence c + 1. Text is shown as it stands when
  // there is no file system, the column is out of range or not a file path, or the text is empty.
  if (!fs_ || c < 0 || static_cast<size_t>(c) >= layout_.columns.size() || !layout_.columns[c].file_path || text.empty()) {
    return QString::fromStdString(text);
  }
  auto it = host_paths_.find(text);
  if (it == host_paths_.end()) {
    // Past 50000 remembered paths the whole cache is cleared rather than pruned.
    if (host_paths_.size() > 50000) host_paths_.clear();
    it = host_paths_.emplace(text, QString::fromStdString(HostPathOfRow(*fs_, text))).first;
  }
  return it->second;
}

bool ResultListModel::Sync() {
  // revision_ starts as all ones, so the first Sync takes the rows unless the list reports that
  // same revision.
  if (list_->revision() == revision_) return false;
  uint64_t revision;
  std::vector<ListRow> rows = list_->Rows(&revision);
  const ListLayout layout = list_->layout();
  // With the same row count and columns, only cell data changed. The view then keeps its
  // selection, scroll position and widths; any other change needs a full reset.
  if (rows.size() != rows_.size() || layout.columns != layout_.columns) {
    beginResetModel();
    rows_ = std::move(rows);
    layout_ = layout;
    endResetModel();
  } else {
    rows_ = std::move(rows);
    // One dataChanged covers the table from (0,0) to the last cell. An empty table is skipped,
    // since rowCount() - 1 would be -1.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
  revision_ = revision;
  return true;
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(layout_.columns.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ListRow& row = rows_[index.row()];
  const int c = index.column();
  switch (role) {
    case Qt::DisplayRole: return Shown(row, c);
    case Qt::ToolTipRole: return QString::fromStdString(row.Column(c + 1));  // a path as the machine knows it
    case Qt::DecorationRole:
      // The row's own icon from icons_ wins, and a null one falls back to the layout picture at
      // row.icon. That index must lie inside layout_.images. A ghosted row gets the disabled-mode
      // 16x16 pixmap.
      if (c == 0 && row.icon >= 0 && static_cast<size_t>(row.icon) < layout_.images.size()) {
        QIcon icon = icons_ ? icons_(row) : QIcon();
        if (icon.isNull()) icon = Picture(QString::fromStdString(layout_.images[row.icon]));
        return row.ghosted ? QIcon(icon.pixmap(QSize(16, 16), QIcon::Disabled)) : icon;
      }
      return {};
    case Qt::CheckStateRole:
      // Check states appear only in the first column, and only when the layout has check boxes.
      if (c == 0 && layout_.check_boxes) return row.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      switch (layout_.columns[c].alignment) {
        case Alignment::kLeft: return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Alignment::kRight: return int(Qt::AlignRight | Qt::AlignVCenter);
        case Alignment::kCenter: return int(Qt::AlignHCenter | Qt::AlignVCenter);
      }
      return {};
  }
  return {};
}

bool ResultListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0 || !layout_.check_boxes) return false;
  const bool checked = value.toInt() == Qt::Checked;
  // The ResultList is told first, then the local copy is updated, so the tick shows before any
  // later Sync.
  list_->SetChecked(index.row(), checked);
  rows_[index.row()].checked = checked;
  emit dataChanged(index, index);
  return true;
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(layout_.columns[section].title);
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignHCenter | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const {
  // Every cell is enabled and selectable. Only column 0 is user-checkable, and only with check
  // boxes.
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0 && layout_.check_boxes) f |= Qt::ItemIsUserCheckable;
  return f;
}

ResultListView::ResultListView(ResultList* list, FileSystem* fs, QWidget* parent)
    : QTableView(parent), model_(new ResultListModel(list, fs, this)) {
  setModel(model_);
  verticalHeader()->hide();
  // 20-pixel rows fit the 16-pixel icons set below.
  verticalHeader()->setDefaultSectionSize(20);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(true);
  // The last column takes what the window gives beyond the columns' own widths.
  horizontalHeader()->setStretchLastSection(true);
  setWordWrap(false);
  setIconSize(QSize(16, 16));
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { emit menuRequested(viewport()->mapToGlobal(pos)); });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    // Header sections count from 0 and list columns from 1. The Refresh that follows picks up the
    // new order and sort arrow.
    this->list()->ClickColumn(section + 1);
    Refresh();
  });
  // SelectionToModel ignores the changes Refresh makes itself, by checking syncing_.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionToModel(); });
  Refresh();
}

void ResultListView::ApplyLayout() {
  const ListLayout layout = list()->layout();
  // A list not yet laid out, or one without columns, leaves laid_out_ false, so each Refresh tries
  // again.
  if (!list()->laid_out() || layout.columns.empty()) return;
  setShowGrid(layout.grid_lines);
  setSelectionBehavior(layout.full_row_select ? SelectRows : SelectItems);
  setSelectionMode(layout.multi_select ? ExtendedSelection : SingleSelection);
  for (size_t c = 0; c < layout.columns.size(); ++c) {
    setColumnWidth(static_cast<int>(c), TwipsToPixels(layout.columns[c].width_twips));
  }
  laid_out_ = true;
}

void ResultListView::SetRowFilter(std::function<bool(const ListRow& row)> shown) {
  filter_ = std::move(shown);
  ApplyRowFilter();
}

void ResultListView::ApplyRowFilter() {
  const auto& rows = model_->rows();
  // Without a filter, every row is unhidden.
  for (size_t i = 0; i < rows.size(); ++i) setRowHidden(static_cast<int>(i), filter_ && !filter_(rows[i]));
}

int ResultListView::shown_rows() const {
  int n = 0;
  for (int i = 0; i < model_->rowCount(); ++i) n += !isRowHidden(i);
  return n;
}

// Only rows from `first` on are measured, so each Refresh measures just the rows that arrived.
// Widths only grow. Example: header "Name" at 40 px plus 26 wants 66. A 300 px name in column 0
// wants 300 + 14 + 42 = 356, and the column grows to 356 if it is narrower.
void ResultListView::FitColumns(size_t first) {
  const auto& rows = model_->rows();
  const QFontMetrics cells(font()), header(horizontalHeader()->font());
  for (int c = 0; c < model_->columnCount(); ++c) {
    int want = header.horizontalAdvance(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
               kHeaderPadding;
    for (size_t i = first; i < rows.size(); ++i) {
      want = std::max(want, cells.horizontalAdvance(model_->Shown(rows[i], c)) + kCellPadding +
                                (c == 0 ? kFirstColumnExtra : 0));
    }
    // A column set wider than the cap by its layout stays as wide; the cap only limits the growth.
    want = std::min(want, kMaxFittedColumnPixels);
    if (want > columnWidth(c)) setColumnWidth(c, want);
  }
}

void ResultListView::Refresh() {
  // syncing_ stays true through the whole refresh. The selection signals from a model reset and
  // from SelectionFromModel are then not written back to the list.
  syncing_ = true;
  const bool changed = model_->Sync();
  if (!laid_out_) ApplyLayout();
  // When no rows have been fitted yet, fitting from rows().size() measures only the header titles.
  // header_fitted_ makes this happen once.
  if (laid_out_ && fitted_rows_ == 0 && model_->columnCount() > 0 && !header_fitted_) {
    header_fitted_ = true;
    FitColumns(model_->rows().size());  // the titles
  }
  if (changed) {
    // Example: 10 rows fitted, then the list drops to 3. fitted_rows_ becomes 0, all 3 rows are
    // measured, and fitted_rows_ becomes 3.
    const size_t rows = model_->rows().size();
    if (rows < fitted_rows_) fitted_rows_ = 0;  // emptied and filled anew
    if (laid_out_ && rows > fitted_rows_) {
      FitColumns(fitted_rows_);
      fitted_rows_ = rows;
    }
    if (filter_) ApplyRowFilter();
    SelectionFromModel();
    // The sort arrow of the column last sorted.
    const int columns = model_->columnCount();
    // The arrow is hidden first. If several columns report an order, the last one found wins.
    horizontalHeader()->setSortIndicatorShown(false);
    for (int c = 0; c < columns; ++c) {
      const SortOrder o = list()->OrderOf(c + 1);
      if (o != SortOrder::kNone) {
        horizontalHeader()->setSortIndicatorShown(true);
        horizontalHeader()->setSortIndicator(c, o == SortOrder::kAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
      }
    }
    const int scrolled = list()->scrolled_pixels();
    // The view scrolls only when the list's scrolled_pixels value moves, so the user's own
    // scrolling is otherwise left alone.
    if (scrolled != scrolled_) {
      scrolled_ = scrolled;
      scrollToBottom();  // the newest rows stay in view
    }
  }
  syncing_ = false;
}

void ResultListView::SelectionFromModel() {
  QItemSelection selection;
  const auto& rows = model_->rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].selected) {
      selection.select(model_->index(static_cast<int>(i), 0),
                       model_->index(static_cast<int>(i), model_->columnCount() - 1));
    }
  }
  // ClearAndSelect replaces the view's whole selection, with each selected row spanning all
  // columns.
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ResultListView::SelectionToModel() {
  if (syncing_) return;
  const int n = model_->rowCount();
  for (int i = 0; i < n; ++i) {
    const bool selected = selectionModel()->isRowSelected(i, QModelIndex());
    // Only rows whose state differs from the copy in rows_ are passed on, so unchanged rows cause
    // no calls to the list.
    if (selected != model_->rows()[i].selected) list()->SetSelected(i, selected);
  }
}

void ResultListView::showEvent(QShowEvent* e) {
  QTableView::showEvent(e);
  horizontalScrollBar()->setValue(0);
}

}  // namespace zefo::ui
