/*
 * Drives the quarantine page: rebuilds the list from the store, restores or deletes rows after a
 * warning, then shows "Done !" and reloads so handled files drop out. Columns are 1 file name, 2
 * old path, 3 quarantine path.
 */
#include "remedy/quarantine_page.h"

#include "core/file_helpers.h"

namespace zefo {

void QuarantinePage::LoadQuarantineList() {
  env_.list->Clear();
  for (const QuarantineRow& row : env_.store->LoadQuarantineList()) {
    AddQuarantineRow(*env_.list, row.file_name, row.old_path, row.quarantine_path, 0, kScrollAfterRows);
    if (env_.yield) env_.yield();
  }
}

bool QuarantinePage::Confirm() {
  return env_.messages->Show("This File may be a virus that will Infected your Computer\r\nAre you sure want to restore it ?",
                             "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo) == MessageAnswer::kYes;
}

void QuarantinePage::Done() {
  env_.messages->Show("Done !", kApplicationTitle, MessageIcon::kInformation, MessageButtons::kOk);
  LoadQuarantineList();
}

std::vector<std::string> QuarantinePage::RestoreSelected() {
  std::vector<std::string> restored;
  // Declining restores nothing and shows no "Done !".
  if (!Confirm()) return restored;
  for (const ListRow& row : env_.list->Rows()) {
    // A row counts as restored only when the store also removed its quarantine file.
    if (row.selected && env_.store->RestoreQuarantined(row.Column(3), row.Column(2))) restored.push_back(row.Column(2));
  }
  Done();
  return restored;
}

std::vector<std::string> QuarantinePage::RestoreSelectedTo() {
  std::vector<std::string> restored;
  if (!Confirm()) return restored;
  for (const ListRow& row : env_.list->Rows()) {
    if (!row.selected) continue;
    // The picker is asked once per selected row; the new path is the picked folder plus the file
    // name of column 1, and the old path is returned.
    const std::string folder = env_.pick_folder ? env_.pick_folder() : std::string();
    if (folder.empty()) continue;
    if (env_.store->RestoreQuarantined(row.Column(3), folder + "\\" + row.Column(1))) restored.push_back(row.Column(2));
  }
  Done();
  return restored;
}

bool QuarantinePage::ConfirmDelete() {
  return env_.messages->Show(kDeleteQuestion, "Warning !", MessageIcon::kWarning, MessageButtons::kYesNo) ==
         MessageAnswer::kYes;
}

void QuarantinePage::Delete(bool selected_only) {
  bool any = false;
  // The question is put only when some row would be deleted; an empty list goes straight to "Done
  // !".
  for (const ListRow& row : env_.list->Rows()) any = any || !selected_only || row.selected;
  if (any && !ConfirmDelete()) return;
  for (const ListRow& row : env_.list->Rows()) {
    if (!selected_only || row.selected) DeleteFileForced(*env_.fs, row.Column(3));
  }
  Done();
}

}  // namespace zefo
