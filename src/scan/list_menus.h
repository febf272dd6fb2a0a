// The pop-up menus of the main window's lists, shown on a right-click: items in order, with
// the control name that the handlers are known by. A separator has the caption "-".
#pragma once

#include <string>
#include <vector>

#include "scan/list_layouts.h"

namespace zefo {

struct MenuItem {
  std::string name;     // control name, e.g. "mnFADel"; empty for separators
  std::string caption;  // "-" for a separator
  std::vector<MenuItem> items;
  bool separator() const { return caption == "-"; }
};

// The menu of a list (its own name and items); nullptr for the lists without one here
// (the protection window's list has its own menu).
const MenuItem* ListMenuOf(ListId id);

}  // namespace zefo
