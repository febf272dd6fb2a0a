// The Quarantine page: the list of quarantined files, rebuilt from the quarantine folder
// whenever the page is opened and after every command, and its four menu commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/message_sink.h"
#include "detection/detection_record.h"
#include "remedy/quarantine_store.h"
#include "scan/result_list.h"

namespace zefo {

struct QuarantinePageEnvironment {
  QuarantineStore* store = nullptr;
  FileSystem* fs = nullptr;
  ResultList* list = nullptr;  // the quarantine list: file name, old path, quarantine path
  MessageSink* messages = nullptr;
  // The folder picker ("Choose Path :"): a folder, or empty text when cancelled.
  std::function<std::string()> pick_folder;
  YieldHook yield;  // once per listed file
};

constexpr char kDeleteQuestion[] = "This File will be deleted for good\r\nAre you sure want to delete it ?";

class QuarantinePage {
 public:
  explicit QuarantinePage(QuarantinePageEnvironment env) : env_(std::move(env)) {}

  // Empties the list and adds one row per quarantine file.
  void LoadQuarantineList();
  // "Restore Selected File[s]": after one confirmation, each selected row to its old path.
  // Returns the old paths (column 2) of the files restored, that left the quarantine.
  std::vector<std::string> RestoreSelected();
  // "Restore Selected File[s] to . . .": after one confirmation, each selected row into a
  // folder picked for it; a cancelled pick passes the row over. Returns as RestoreSelected.
  std::vector<std::string> RestoreSelectedTo();
  // "Delete All File[s]" / "Delete Selected File[s]": asked first, as a restore is, when
  // there is a file to delete (kDeleteQuestion; No deletes nothing).
  void DeleteAll() { Delete(false); }
  void DeleteSelected() { Delete(true); }

 private:
  bool Confirm();
  bool ConfirmDelete();
  void Done();
  void Delete(bool selected_only);

  QuarantinePageEnvironment env_;
};

}  // namespace zefo
