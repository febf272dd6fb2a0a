/*
 * Sets file-system attributes on the subfolders under a chosen folder, reporting progress through
 * a view guarded by mu_. The checkboxes form the attribute word. ClickScan checks the folder,
 * disables further scans, and runs Walk. Walk counts folders and files, shows each file, and
 * applies the word to every subfolder after walking inside it. The stop flag ends a walk early.
 */
#include "tools/attribute_tool.h"

namespace zefo {

AttributeTool::AttributeTool(FileSystem* fs, MessageSink* messages, YieldHook yield)
    : fs_(fs), messages_(messages), yield_(std::move(yield)) {}

AttributeToolView AttributeTool::view() const {
  std::lock_guard lock(mu_);
  return view_;
}

void AttributeTool::SetFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::lock_guard lock(mu_);
  view_.txtDirPath = folder;
}

// Boxes are 0 archive, 1 read-only, 2 hidden and 3 system. Ticks are ignored while a walk runs and
// for any other index.
void AttributeTool::SetBox(int index, bool ticked) {
  std::lock_guard lock(mu_);
  if (!view_.scan_enabled) return;
  bool* boxes[] = {&view_.archive, &view_.read_only, &view_.hidden, &view_.system};
  if (index >= 0 && index < 4) *boxes[index] = ticked;
}

uint32_t AttributeTool::AttributeWord() const {
  std::lock_guard lock(mu_);
  return (view_.archive ? attr::kArchive : 0) | (view_.read_only ? attr::kReadOnly : 0) |
         (view_.hidden ? attr::kHidden : 0) | (view_.system ? attr::kSystem : 0);
}

AttributeWalkCounts AttributeTool::ClickScan() {
  AttributeWalkCounts counts;
  std::string folder;
  {
    std::lock_guard lock(mu_);
    if (!view_.scan_enabled) return counts;
    folder = view_.txtDirPath;
  }
  // Only a path with a drive letter and colon, such as "C:\data", is walked.
  if (folder.size() < 2 || folder[1] != ':') {
    if (messages_) messages_->Show("Path not found !", "Set Attributes ", MessageIcon::kWarning, MessageButtons::kOk);
    return counts;
  }
  // AttributeWord takes mu_ itself, so it runs between the locked blocks.
  const uint32_t word = AttributeWord();
  {
    std::lock_guard lock(mu_);
    // Disabling scan freezes the boxes and keeps a second click from starting another walk.
    view_.scan_enabled = false;
  }
  stop_ = false;
  Walk(folder, word, &counts);
  stop_ = true;
  std::lock_guard lock(mu_);
  view_.scan_enabled = true;
  return counts;
}

void AttributeTool::Walk(const std::string& given, uint32_t word, AttributeWalkCounts* counts) {
  // A trailing backslash is added once, so names can be joined directly.
  const std::string folder = !given.empty() && given.back() == '\\' ? given : given + "\\";
  std::vector<FindData> entries;
  // A folder that cannot be listed is skipped without being counted.
  if (!fs_->ListFolder(folder, &entries)) return;
  // The subfolders are collected before the files are counted and before any recursion.
  std::vector<std::string> subfolders;
  for (const FindData& e : entries) {
    if (e.attributes & attr::kDirectory) {
      subfolders.push_back(e.name);
      ++counts->folders;
    }
  }
  if (stop_) return;
  for (const FindData& e : entries) {
    if (e.attributes & attr::kDirectory) continue;
    if (stop_) return;  // the subfolders of this level are neither walked nor set
    ++counts->files;
    {
      std::lock_guard lock(mu_);
      view_.lblFileName = folder + e.name;
      view_.lblvalue = ": " + std::to_string(counts->files);
    }
    // The hook runs once per file, so the caller can show progress.
    if (yield_) yield_();
  }
  for (const std::string& sub : subfolders) {
    // Each subfolder is walked first and then has its own attributes set; the starting folder
    // itself is never set.
    Walk(folder + sub + "\\", word, counts);
    // A word of 0 means no attribute: the platform stores "normal".
    fs_->SetAttributes(folder + sub, word ? word : attr::kNormal);
  }
  if (yield_) yield_();
}

}  // namespace zefo
