// The visible state of the main window's Home page: the protection status with its shield,
// the "Turn On" button, and the value labels of the status items with their "on" icons.
// The "+ Scanning Path" value is the scanner page's label (ScannerView::label20).
#pragma once

#include "scan/page_controls.h"

namespace zefo {

struct HomeView {
  Label lbSec{"Protected", kGreen};  // the large status text
  bool picSec = true;                // shield, shown while protected
  bool jcbutton9 = false;            // "Turn On"
  Label label15{"On"};               // "+ Real - Time Protection"
  bool picSec1 = true;
  Label label19{"On"};               // "+ Auto Scan FlashDisk"
  bool picSec2 = true;
  Label label6{"On"};                // "+ Use Heuristic"
  bool picSec4 = true;
  Label label11{"2.3"};              // "+ Program Version"
  Label lbl{"DbDefinition"};         // "+ Database Version"
  bool picture4 = false;             // the update icon, over its normal twin picwang
  bool picwang = true;
  bool cmdUpdate = false;            // "Update"
};

}  // namespace zefo
