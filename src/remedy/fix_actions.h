// The fix actions of the detection lists: delete or quarantine the listed files, or take
// rows off the list. A fix returns the outcome of every row it acted on and shows it in the
// row (image and status text, made from the outcome) and counts the "Detected" label down;
// only the ignore scopes remove rows.
#pragma once

#include <string>
#include <vector>

#include "detection/detection_record.h"
#include "platform/processes.h"
#include "platform/shell.h"
#include "remedy/quarantine_store.h"
#include "scan/page_controls.h"
#include "scan/result_list.h"

namespace zefo {

enum class FixScope { kAllRows = 0, kCheckedRows = 1, kClearRows = 2, kRemoveCheckedRows = 3 };
enum class FixMode { kDelete = 0, kQuarantine = 1, kIgnore = 2 };
enum class FixOutcome {
  kInvalid = 0,                  // no file at the row's path
  kDeleted = 1,
  kDeleteFailed = 2,             // the file is still there after the delete
  kQuarantined = 3,
  kQuarantinedOriginalKept = 4,  // the quarantine file was written; the file could not be deleted
  kQuarantineNotWritten = 5,     // no quarantine file could be written; the file stays
  kIgnored = 6,                  // the row was taken off the list; the file is untouched
};

// Status texts of a row.
constexpr char kStatusInvalid[] = "Invalid File !";
constexpr char kStatusSuccess[] = "Success !";
constexpr char kStatusCantFix[] = "Can't Fix it !";
constexpr char kStatusQuarantined[] = "Moved To Qurantine";
constexpr char kStatusOriginalKept[] = "Moved To Qurantine, but Can't Delete Original File";

struct FixEnvironment {
  FileSystem* fs = nullptr;
  QuarantineStore* quarantine = nullptr;  // needed for kQuarantine
  Processes* processes = nullptr;         // programs running a file are ended first; none: skipped
  LabelHandle* detected = nullptr;        // the "Detected" counter label; none: not counted
  YieldHook yield;                        // after each fixed row
};

// The buttons and menu items of the detection list that run FixResultList.
struct FixCommand {
  const char* control;  // e.g. "jcbutton2", "mnFADel"
  const char* caption;
  FixScope scope;
  FixMode mode;
};
// The command of a control name; nullptr when the control runs no fix.
const FixCommand* FixCommandNamed(const std::string& control);

// A row's status text for an outcome ("Success !", "Moved To Qurantine", ...); empty for
// kIgnored, whose row is gone.
const char* FixStatusText(FixOutcome outcome);
// What was done, in the scan history's words: "quarantined", "deleted", "ignored", or empty
// when the fix did not take.
std::string HistoryActionOf(FixOutcome outcome);

// The outcome of one row of a fix: the row's path (machine path, as listed) and what was done.
struct FixedRow {
  std::string path;
  FixOutcome outcome;
};

// Column 2 of a detection row is the path, column 4 the status. Returns one entry per row
// acted on, in list order: the rows fixed, or the rows the ignore scopes took off.
std::vector<FixedRow> FixResultList(FixScope scope, ResultList& list, FixMode mode, const FixEnvironment& env);

// Writes the outcome into row (1-based): image and status; Deleted and Quarantined count
// the label down (never below 0; black at 0).
void SetFixStatus(FixOutcome outcome, ResultList& list, int row, LabelHandle* detected);

// "Explore File": the file manager with each selected row's file selected.
void ExploreSelectedRows(ResultList& list, FileSystem& fs, Shell& shell);

}  // namespace zefo
