// The model of one report-style result list: its columns, its rows with check box,
// selection and icon, how far its content has scrolled, and the column sort. The windows
// draw it; the scan, the checks and the fix actions write it. Thread-safe: every method
// takes the list's lock, so rows may be added from a scanning thread while a window reads.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "detection/detection_record.h"

namespace zefo {

enum class Alignment { kLeft, kRight, kCenter };
enum class SortOrder { kNone, kAscending, kDescending };

struct ListColumn {
  std::string title;
  int width_twips = 0;
  Alignment alignment = Alignment::kLeft;
  // The column holds a file's machine path (the windows show the host's path for it).
  bool file_path = false;
  bool operator==(const ListColumn&) const = default;
};

// Twips (1/1440 inch) to pixels of a screen with the given dots per inch.
inline int TwipsToPixels(int twips, int dpi = 96) { return twips * dpi / 1440; }

struct ListLayout {
  std::vector<ListColumn> columns;
  bool multi_select = false;
  bool check_boxes = false;
  bool grid_lines = true;
  bool full_row_select = true;
  std::string font = "Arial";
  std::vector<std::string> images;  // the image list's pictures, by icon index
};

struct ListRow {
  std::string text;                    // column 1
  std::vector<std::string> sub_items;  // columns 2, 3, ...
  int icon = 0;
  bool checked = false;
  bool selected = false;
  bool ghosted = false;  // the icon drawn dimmed (the list's "cut" state)
  bool system_row = false;  // the system's own (a kernel thread): a view may leave it out
  // Text of column c (1 is the row's text); empty for a column the row does not have.
  const std::string& Column(int c) const;
  void SetColumn(int c, std::string value);
};

// A list content scrolls this many pixels each time a row is added past the threshold.
constexpr int kScrollStepPixels = 25;

class ResultList : public ResultSink {
 public:
  // Applies a layout the first time; later calls add nothing. True when applied now.
  bool ApplyLayout(const ListLayout& layout);
  bool laid_out() const;
  ListLayout layout() const;

  // Rows are 0-based here.
  int RowCount() const;
  ListRow Row(int i) const;  // an empty row when out of range
  // All rows; with revision, the revision they belong to.
  std::vector<ListRow> Rows(uint64_t* revision = nullptr) const;
  // Changes with every change of the layout, the rows or their order (a window redraws
  // the list when it differs from the one it drew).
  uint64_t revision() const;
  void AddRow(ListRow row, int scroll_after);
  // A detection row in the list's columns (name, path, size, status).
  void AddDetectionRow(const DetectionRecord& row, int scroll_after) override;
  void SetColumn(int i, int c, std::string value);
  void SetIcon(int i, int icon);
  void SetChecked(int i, bool checked);
  // In a single-selection list, selecting a row deselects the others.
  void SetSelected(int i, bool selected);
  void RemoveRow(int i);
  // Removes every ticked row (returned, in their order); the others keep their order.
  std::vector<ListRow> RemoveCheckedRows();
  // Removes every row; returns them.
  std::vector<ListRow> Clear();

  // Pixels the content has scrolled down since the list was made.
  int scrolled_pixels() const;

  // A click on column c's header (1-based): the column's order toggles (never sorted or
  // descending -> ascending, ascending -> descending), every other column forgets its
  // order, and the rows are sorted by that column as text.
  void ClickColumn(int c);
  SortOrder OrderOf(int c) const;

 private:
  mutable std::mutex mu_;
  ListLayout layout_;
  bool laid_out_ = false;
  std::vector<ListRow> rows_;
  int scrolled_ = 0;
  uint64_t revision_ = 0;
  int sort_column_ = 0;
  SortOrder sort_order_ = SortOrder::kNone;
};

// The add-row operations of the detection lists and of the quarantine list.
void AddDetectionRow(ResultList& list, const std::string& name, const std::string& path, const std::string& size,
                     const std::string& status, int icon, int scroll_after);
void AddQuarantineRow(ResultList& list, const std::string& file_name, const std::string& old_path,
                      const std::string& quarantine_path, int icon, int scroll_after);

}  // namespace zefo
