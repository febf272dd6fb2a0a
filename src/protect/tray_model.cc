#include "protect/tray_model.h"

namespace zefo {

bool TrayModel::AddIcon(const std::string& tooltip) {
  if (view_.shown) return false;
  view_.shown = true;
  view_.tooltip = tooltip.substr(0, 127);  // the tooltip field holds 128 characters with its NUL
  return true;
}

void TrayModel::RemoveIcon() { view_.shown = false; }

bool TrayModel::Balloon(const std::string& title, const std::string& text, MessageIcon icon) {
  if (!view_.shown) return false;  // a modify request for an absent icon is refused
  view_.balloon_title = title.substr(0, 63);
  view_.balloon_text = text.substr(0, 255);
  view_.balloon_icon = icon;
  ++view_.balloons;
  return true;
}

void TrayModel::SetMenuChecked(const std::string& item, bool checked) {
  if (item == "mnROS") view_.mnROS = checked;
  if (item == "mnEP") view_.mnEP = checked;
}

}  // namespace zefo
