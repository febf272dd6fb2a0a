// The program's one tray icon as the platform keeps it: an add while the icon is shown is
// refused (the icon keeps its tooltip), a remove takes it away; balloons need the icon.
#pragma once

#include <string>

#include "core/message_sink.h"

namespace zefo {

struct TrayView {
  bool shown = false;
  std::string tooltip;
  std::string balloon_title, balloon_text;  // the last balloon
  MessageIcon balloon_icon = MessageIcon::kNone;
  int balloons = 0;                         // balloons shown so far
  bool mnROS = false, mnEP = false;         // the tray menu's check marks
};

class TrayModel {
 public:
  // True when the icon was added now (it was not shown).
  bool AddIcon(const std::string& tooltip);
  void RemoveIcon();
  // True when shown (the icon is there to carry it).
  bool Balloon(const std::string& title, const std::string& text, MessageIcon icon);
  void SetMenuChecked(const std::string& item, bool checked);
  const TrayView& view() const { return view_; }

 private:
  TrayView view_;
};

}  // namespace zefo
