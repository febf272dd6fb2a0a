// The seven result lists of the program and their fixed layouts: columns (title, width in
// twips, alignment), selection mode, check boxes, grid lines and image lists.
#pragma once

#include "scan/result_list.h"

namespace zefo {

enum class ListId {
  kMal,      // detections of a scan (main window, "Malware Detect")
  kRTP,      // detections of the real-time protection (protection window)
  kQuar,     // quarantined files
  kVirLst,   // virus names of the database
  kProcess,  // processes
  kStartup,  // start-up entries
  kDlock,    // drives of the disk lock
  kSkipped,  // files a scan could not fully check, with the reason
};
constexpr int kListCount = 8;

const ListLayout& LayoutOf(ListId id);

// The lists of the program's windows.
struct ResultLists {
  ResultList mal, rtp, quar, vir_lst, process, startup, dlock, skipped;
  ResultList& Get(ListId id);
};

// Lays out every list; a list already laid out keeps its single set of columns.
void LayoutLists(ResultLists& lists);

}  // namespace zefo
