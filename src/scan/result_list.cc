/*
 * Each state-changing ResultList method takes mu_ and raises revision_ before it tests its
 * arguments, so even a call that changes nothing, such as an out-of-range index or a second
 * layout, counts as a change. Readers get copies taken under the lock. The free helpers build the
 * fixed column sets of the detection and quarantine lists and add them through AddRow.
 */
#include "scan/result_list.h"

#include <algorithm>

#include "platform/text_compare.h"

namespace zefo {

// Columns are 1-based: 1 is text, and c is sub_items[c - 2], so column 4 of a detection row is its
// status. Any other c returns a function-local static empty string, so the returned reference
// stays valid.
const std::string& ListRow::Column(int c) const {
  static const std::string kEmpty;
  if (c == 1) return text;
  if (c >= 2 && static_cast<size_t>(c - 2) < sub_items.size()) return sub_items[c - 2];
  return kEmpty;
}

void ListRow::SetColumn(int c, std::string value) {
  if (c == 1) {
    text = std::move(value);
  } else if (c >= 2) {
    // Grows sub_items so index c - 2 exists, filling any gap with empty strings; for example,
    // column 5 on a row with one sub-item resizes it to 4. A c below 1 is ignored.
    if (sub_items.size() < static_cast<size_t>(c - 1)) sub_items.resize(c - 1);
    sub_items[c - 2] = std::move(value);
  }
}

bool ResultList::ApplyLayout(const ListLayout& layout) {
  std::lock_guard lock(mu_);
  // Raised before the laid_out_ test, so a repeated layout call still changes the revision though
  // the layout stays the same.
  ++revision_;
  if (laid_out_) return false;
  layout_ = layout;
  laid_out_ = true;
  return true;
}

bool ResultList::laid_out() const {
  std::lock_guard lock(mu_);
  return laid_out_;
}

ListLayout ResultList::layout() const {
  std::lock_guard lock(mu_);
  return layout_;
}

int ResultList::RowCount() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(rows_.size());
}

ListRow ResultList::Row(int i) const {
  std::lock_guard lock(mu_);
  // Returns a copy, so later changes to the list do not reach it.
  return i >= 0 && static_cast<size_t>(i) < rows_.size() ? rows_[i] : ListRow{};
}

std::vector<ListRow> ResultList::Rows(uint64_t* revision) const {
  std::lock_guard lock(mu_);
  // Both values are read under one lock, so the revision matches exactly the rows returned.
  if (revision) *revision = revision_;
  return rows_;
}

uint64_t ResultList::revision() const {
  std::lock_guard lock(mu_);
  return revision_;
}

void ResultList::AddRow(ListRow row, int scroll_after) {
  std::lock_guard lock(mu_);
  ++revision_;
  rows_.push_back(std::move(row));
  // Tested after the push: with scroll_after 18, the 19th row scrolls 25 pixels and the 20th makes
  // it 50. Nothing here lowers scrolled_, so removing or clearing rows keeps the distance.
  if (static_cast<int>(rows_.size()) > scroll_after) scrolled_ += kScrollStepPixels;
}

void ResultList::AddDetectionRow(const DetectionRecord& row, int scroll_after) {
  zefo::AddDetectionRow(*this, row.name, row.path, row.size, row.status, row.icon, scroll_after);
}

void ResultList::SetColumn(int i, int c, std::string value) {
  std::lock_guard lock(mu_);
  ++revision_;
  if (i >= 0 && static_cast<size_t>(i) < rows_.size()) rows_[i].SetColumn(c, std::move(value));
}

void ResultList::SetIcon(int i, int icon) {
  std::lock_guard lock(mu_);
  ++revision_;
  if (i >= 0 && static_cast<size_t>(i) < rows_.size()) rows_[i].icon = icon;
}

void ResultList::SetChecked(int i, bool checked) {
  std::lock_guard lock(mu_);
  ++revision_;
  if (i >= 0 && static_cast<size_t>(i) < rows_.size()) rows_[i].checked = checked;
}

void ResultList::SetSelected(int i, bool selected) {
  std::lock_guard lock(mu_);
  ++revision_;
  if (i < 0 || static_cast<size_t>(i) >= rows_.size()) return;
  // Only selecting clears the other rows; deselecting a row in a single-selection list leaves the
  // rest as they are.
  if (selected && !layout_.multi_select) {
    for (ListRow& r : rows_) r.selected = false;
  }
  rows_[i].selected = selected;
}

void ResultList::RemoveRow(int i) {
  std::lock_guard lock(mu_);
  ++revision_;
  if (i >= 0 && static_cast<size_t>(i) < rows_.size()) rows_.erase(rows_.begin() + i);
}

std::vector<ListRow> ResultList::RemoveCheckedRows() {
  std::lock_guard lock(mu_);
  ++revision_;
  std::vector<ListRow> removed, kept;
  // Splits the rows in one pass, keeping the order on both sides; the moved-from rows are then
  // replaced by kept.
  for (ListRow& r : rows_) (r.checked ? removed : kept).push_back(std::move(r));
  rows_ = std::move(kept);
  return removed;
}

std::vector<ListRow> ResultList::Clear() {
  std::lock_guard lock(mu_);
  ++revision_;
  std::vector<ListRow> removed;
  removed.swap(rows_);
  return removed;
}

int ResultList::scrolled_pixels() const {
  std::lock_guard lock(mu_);
  return scrolled_;
}

void ResultList::ClickColumn(int c) {
  std::lock_guard lock(mu_);
  ++revision_;
  // Ascending unless this very column is currently ascending. Storing c as the single sort column
  // is what makes any other column report kNone afterwards.
  const bool ascending = !(sort_column_ == c && sort_order_ == SortOrder::kAscending);
  sort_column_ = c;
  sort_order_ = ascending ? SortOrder::kAscending : SortOrder::kDescending;
  // Compares as text, so ascending sizes run "100", "20", "3". A row without the column compares
  // as empty, and stable_sort keeps equal rows in their previous order.
  std::stable_sort(rows_.begin(), rows_.end(), [c, ascending](const ListRow& a, const ListRow& b) {
    const int order = CompareTextAsPlatform(a.Column(c), b.Column(c));
    return ascending ? order < 0 : order > 0;
  });
}

SortOrder ResultList::OrderOf(int c) const {
  std::lock_guard lock(mu_);
  return c == sort_column_ ? sort_order_ : SortOrder::kNone;
}

void AddDetectionRow(ResultList& list, const std::string& name, const std::string& path, const std::string& size,
                     const std::string& status, int icon, int scroll_after) {
  ListRow row;
  row.text = name;
  // This order fixes columns 2 to 4 as path, size and status, which is what Column(4) reads as the
  // status.
  row.sub_items = {path, size, status};
  row.icon = icon;
  list.AddRow(std::move(row), scroll_after);
}

void AddQuarantineRow(ResultList& list, const std::string& file_name, const std::string& old_path,
                      const std::string& quarantine_path, int icon, int scroll_after) {
  ListRow row;
  row.text = file_name;
  // The quarantine list's column 2 is the old path and column 3 is the quarantine path.
  row.sub_items = {old_path, quarantine_path};
  row.icon = icon;
  list.AddRow(std::move(row), scroll_after);
}

}  // namespace zefo
