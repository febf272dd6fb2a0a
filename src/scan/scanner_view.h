// The visible state of the scanner page and the scan job behind it.
#pragma once

#include <array>
#include <string>

#include "scan/page_controls.h"

namespace zefo {

constexpr char kFiles[] = " File[s]";

// The history is reached from the Scan Area's button, outside the arrows' order.
enum class ScanSubPage { kScanArea, kCurrentReport, kMalwareDetect, kScanHistory };

struct ScannerView {
  ProgressBar pScan;
  Label lblFile;                                // the counting message, then the current folder
  Label lRem{"0 File[s]"};                      // remaining
  Label lScanned{"0 File[s]"};
  Label lIgnored{"0 File[s]"};
  Label lSkipped{"0 File[s]"};                  // not fully scanned: rows of the skip list
  Label lInFile{"0 File[s]"};                   // detected: rows of the detection list
  Label lSpeed{": 0 File[s]/s"};
  Label lTime{"00:00:00"};
  Label label4{"Scan Complete,"};               // first report line
  Label label3{"NO THREAT FOUND.", kGreen};     // second report line
  Label label20{"Waiting for Instructions ...."};  // the Home page's scanning path
  Label lScan{"Scan Area"};                     // title of the visible sub-page
  std::array<Button, 4> scan{{{"Full Scan"}, {"Quick Scan"}, {"Costum Scan"}, {"Process Scan"}}};
  Button cmdStop{"Stop"};
  Button cmdPause{"Pause"};
  Button cmdSkip{"Skip"};
  Button cmdBack{"", false};
  Button cmdForward{""};
  bool tmBuff = false;   // the counting display timer, 1000 ms
  bool tmSpeed = false;  // the scanning display timer, 1000 ms
  ScanSubPage sub_page = ScanSubPage::kScanArea;
};

// The scan job's flags and counters.
struct ScanJobState {
  bool running = false;
  bool walk_enabled = false;
  bool total_known = true;
  bool paused = false;
  int64_t tally = 0;  // counting: files counted; scanning: files since the last tick
  int64_t scanned = 0;
  int64_t remaining = 0;  // may go below 0 when files appear after counting
  int64_t ignored = 0;
  std::string current_folder;
  std::string custom_folder;
  int seconds = 0, minutes = 0, hours = 0;
};

}  // namespace zefo
