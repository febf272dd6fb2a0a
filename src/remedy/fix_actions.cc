/*
 * Applies a fix mode to rows of a result list and reports each row's outcome. A row whose file is
 * gone gets the invalid status. For any other row, KillProcessesByName is called with the file,
 * the file is deleted or quarantined, and the row's icon, status and the detected-files label
 * follow from one table. The ignore scopes only remove rows. The file also maps control names to
 * fix commands and opens the files of selected rows in the shell.
 */
#include "remedy/fix_actions.h"

#include <cstdlib>

#include "core/file_helpers.h"
#include "remedy/kill_processes.h"
#include "scan/scanner_view.h"

namespace zefo {
namespace {

// These are the column indices passed to ListRow::Column and ResultList::SetColumn.
constexpr int kPathColumn = 2;
constexpr int kStatusColumn = 4;

// How an outcome shows in its row and in the history, one line per outcome.
struct OutcomeRow {
  FixOutcome outcome;
  int image;
  const char* status;
  bool counts_down;
  const char* history_action;
};

// RowOf searches this table, and an outcome missing from it falls back to the first, invalid,
// line. counts_down marks the outcomes that lower the detected count; a quarantine that kept the
// original does not.
constexpr OutcomeRow kOutcomeRows[] = {
    {FixOutcome::kInvalid, 3, kStatusInvalid, false, ""},
    {FixOutcome::kDeleted, 1, kStatusSuccess, true, "deleted"},
    {FixOutcome::kDeleteFailed, 2, kStatusCantFix, false, ""},
    {FixOutcome::kQuarantined, 1, kStatusQuarantined, true, "quarantined"},
    {FixOutcome::kQuarantinedOriginalKept, 2, kStatusOriginalKept, false, "quarantined"},
    {FixOutcome::kQuarantineNotWritten, 2, kStatusCantFix, false, ""},
    {FixOutcome::kIgnored, 0, "", false, "ignored"},
};

const OutcomeRow& RowOf(FixOutcome o) {
  for (const OutcomeRow& r : kOutcomeRows) {
    if (r.outcome == o) return r;
  }
  return kOutcomeRows[0];
}

// The leading whole number of a text, as the label's caption holds it.
int64_t LeadingNumber(const std::string& text) {
  // Leading spaces are skipped; an empty or all-space text reads as 0.
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  if (negative || text[i] == '+') ++i;
  int64_t n = 0;
  // Reading stops at the first non-digit, or once n reaches (INT64_MAX - 9) / 10, so that n * 10 +
  // 9 cannot overflow; "12abc" reads as 12.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < (INT64_MAX - 9) / 10; ++i) n = n * 10 + (text[i] - '0');
  return negative ? -n : n;
}

// FixCommandNamed searches this table by control name, and each entry carries both the scope and
// the mode.
constexpr FixCommand kFixCommands[] = {
    {"jcbutton2", "Delete Cheked", FixScope::kCheckedRows, FixMode::kDelete},
    {"jcbutton3", "Quarantine Cheked", FixScope::kCheckedRows, FixMode::kQuarantine},
    {"mnFADel", "Delete", FixScope::kAllRows, FixMode::kDelete},
    {"mnFAQuar", "Quarantine", FixScope::kAllRows, FixMode::kQuarantine},
    {"mnFCDel", "Delete", FixScope::kCheckedRows, FixMode::kDelete},
    {"mnFCQuar", "Quarantine", FixScope::kCheckedRows, FixMode::kQuarantine},
    {"mnIAll", "Ignore All Item[s]", FixScope::kClearRows, FixMode::kIgnore},
    {"mnIChk", "Ignore Checked Item[s]", FixScope::kRemoveCheckedRows, FixMode::kIgnore},
};

// The file a row's path acts on: the path, or for an archive member whose path names no
// file, the archive (the text before the first "|>"). Empty when no file is there.
std::string ExistingFixTarget(FileSystem& fs, const std::string& row_path) {
  // The path itself is used when it exists. For "C:\z.zip|>a.exe" with no such file, the result is
  // "C:\z.zip" when that archive exists.
  if (FileExists(fs, row_path)) return row_path;
  const size_t bar = row_path.find("|>");
  if (bar == std::string::npos) return std::string();
  std::string archive = row_path.substr(0, bar);
  return FileExists(fs, archive) ? archive : std::string();
}

}  // namespace

const char* FixStatusText(FixOutcome outcome) { return RowOf(outcome).status; }

std::string HistoryActionOf(FixOutcome outcome) { return RowOf(outcome).history_action; }

const FixCommand* FixCommandNamed(const std::string& control) {
  for (const FixCommand& c : kFixCommands) {
    if (control == c.control) return &c;
  }
  return nullptr;
}


void SetFixStatus(FixOutcome outcome, ResultList& list, int row, LabelHandle* detected) {
  const OutcomeRow& r = RowOf(outcome);
  // Rows are numbered from 1 here, while the list's indices start at 0.
  list.SetIcon(row - 1, r.image);
  list.SetColumn(row - 1, kStatusColumn, r.status);
  if (!r.counts_down || !detected) return;
  Label label = detected->Get();
  const std::string caption = label.text;
  // The caption's last eight characters are dropped before the number is read, so a caption of
  // eight characters or fewer reads as 0 and is left unchanged.
  const int64_t value = LeadingNumber(caption.size() > 8 ? caption.substr(0, caption.size() - 8) : std::string());
  // The count never goes below zero.
  if (value - 1 < 0) return;
  label.text = std::to_string(value - 1) + kFiles;
  // Reaching zero turns the label black.
  if (value - 1 == 0) label.colour = kBlack;
  detected->Set(label);
}

std::vector<FixedRow> FixResultList(FixScope scope, ResultList& list, FixMode mode, const FixEnvironment& env) {
  std::vector<FixedRow> done;
  // The ignore scopes remove rows and report each removed path as ignored, whatever the mode; they
  // never touch files.
  if (scope == FixScope::kClearRows || scope == FixScope::kRemoveCheckedRows) {
    for (const ListRow& row : scope == FixScope::kClearRows ? list.Clear() : list.RemoveCheckedRows()) {
      done.push_back({row.Column(kPathColumn), FixOutcome::kIgnored});
    }
    return done;
  }
  // Ignore with a scope that keeps the rows does nothing.
  if (mode == FixMode::kIgnore) return done;
  const int n = list.RowCount();
  for (int i = 1; i <= n; ++i) {
    const ListRow row = list.Row(i - 1);
    if (scope == FixScope::kCheckedRows && !row.checked) continue;
    const std::string path = ExistingFixTarget(*env.fs, row.Column(kPathColumn));
    // A missing file gets the invalid status and is reported, but its row is neither checked nor
    // selected.
    if (path.empty()) {
      SetFixStatus(FixOutcome::kInvalid, list, i, env.detected);
      done.push_back({row.Column(kPathColumn), FixOutcome::kInvalid});
      continue;
    }
    if (scope == FixScope::kAllRows) {
      // Fix All marks each row it acts on as checked and selected.
      list.SetChecked(i - 1, true);
      list.SetSelected(i - 1, true);
    }
    // Without a process list, no process is ended.
    if (env.processes) KillProcessesByName(*env.processes, path);
    FixOutcome outcome;
    if (mode == FixMode::kDelete) {
      outcome = DeleteFileForced(*env.fs, path) ? FixOutcome::kDeleted : FixOutcome::kDeleteFailed;
    } else {
      // Without a quarantine store, the outcome is kQuarantineNotWritten.
      switch (env.quarantine ? env.quarantine->Quarantine(path) : QuarantineStore::Outcome::kNotWritten) {
        case QuarantineStore::Outcome::kMoved: outcome = FixOutcome::kQuarantined; break;
        case QuarantineStore::Outcome::kOriginalKept: outcome = FixOutcome::kQuarantinedOriginalKept; break;
        default: outcome = FixOutcome::kQuarantineNotWritten; break;
      }
    }
    SetFixStatus(outcome, list, i, env.detected);
    done.push_back({row.Column(kPathColumn), outcome});
    // The yield comes after each file that was acted on, not after an invalid row.
    if (env.yield) env.yield();
  }
  return done;
}

// Only selected rows are handled, and each one's path goes to ExploreFile.
void ExploreSelectedRows(ResultList& list, FileSystem& fs, Shell& shell) {
  for (const ListRow& row : list.Rows()) {
    if (row.selected) ExploreFile(fs, shell, row.Column(kPathColumn));
  }
}

}  // namespace zefo
