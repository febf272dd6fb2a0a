/*
 * Builds the column layouts of the result lists once, indexed by ListId, and applies each layout
 * to its list. ResultLists::Get maps an id to the member list in the same order as the layout
 * table, so the table and that mapping must stay aligned whenever either changes.
 */
#include "scan/list_layouts.h"

#include <array>

namespace zefo {
namespace {

// Short names for the alignments keep each column entry on one line.
constexpr Alignment L = Alignment::kLeft, R = Alignment::kRight, C = Alignment::kCenter;
constexpr bool kPath = true;  // a column of file paths

// The two detection lists share these four columns and differ only in the size column's title and
// width.
std::vector<ListColumn> DetectionColumns(const char* size_title, int size_width) {
  return {{"Virus Name", 2200, C}, {"Virus Path", 5000, L, kPath}, {size_title, size_width, R}, {"Virus Status", 3200, L}};
}

const std::vector<std::string> kDetectionImages = {"pic1", "pic2", "pic3", "pic4"};

std::array<ListLayout, kListCount> MakeLayouts() {
  std::array<ListLayout, kListCount> l;
  l[0] = {DetectionColumns("Size [B]", 1300), false, true, true, true, "Arial", kDetectionImages};
  l[1] = {DetectionColumns("Size [Byte]", 1450), false, true, true, true, "Arial", kDetectionImages};
  l[2] = {{{"File Name", 2200, C}, {"File old Path", 5000, L, kPath}, {"Quar Path", 5000, L, kPath}},
          false, false, true, true, "Arial", {"pic8"}};
  l[3] = {{{"Virus Name", 4400, C}}, false, false, true, true, "Arial", {"pic2"}};
  l[4] = {{{"Process Name", 2000, L},
           {"Startup", 1200, C},
           {"PID", 1200, C},
           {"Parent PID", 1300, C},
           {"Hidden", 1200, L},
           {"In Debug", 1300, L},
           {"Locked", 1300, L},
           {"Size [B]", 1300, R},
           {"Update Path", 5000, L, kPath},
           {"Status", 1200, R}},
          true, false, true, true, "Arial", {"program"}};
  l[5] = {{{"Startup Name", 1800, C},
           {"Startup Path", 5000, L},
           {"Startup Reg Data", 5000, L},
           {"File Path", 5000, L, kPath},
           {"Evaluation", 1600, L},
           {"Status", 1300, L}},
          true, false, false, false, "Arial", {"program", "missing"}};
  l[6] = {{{"Drive Name", 3000, C}, {"Status", 3500, L}}, true, true, true, true, "Arial", {"pic6", "pic7"}};
  l[7] = {{{"Reason", 2200, C}, {"File Path", 5000, L, kPath}, {"Size [B]", 1300, R}, {"Status", 3200, L}},
          false, false, true, true, "Arial", {"pic1"}};
  return l;
}

}  // namespace

const ListLayout& LayoutOf(ListId id) {
  // A function-local static built by MakeLayouts on the first call; C++ runs that initialisation
  // once, even with concurrent callers.
  static const std::array<ListLayout, kListCount> layouts = MakeLayouts();
  return layouts[static_cast<int>(id)];
}

ResultList& ResultLists::Get(ListId id) {
  // The order of this array is the ListId order: id 2 gives quar, whose layout l[2] holds the
  // quarantine columns.
  ResultList* all[kListCount] = {&mal, &rtp, &quar, &vir_lst, &process, &startup, &dlock, &skipped};
  return *all[static_cast<int>(id)];
}

void LayoutLists(ResultLists& lists) {
  // Every id from 0 to kListCount - 1 gets its layout.
  for (int i = 0; i < kListCount; ++i) {
    const ListId id = static_cast<ListId>(i);
    lists.Get(id).ApplyLayout(LayoutOf(id));
  }
}

}  // namespace zefo
