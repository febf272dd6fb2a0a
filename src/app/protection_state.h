// What really protects the machine at a moment: the scan service's on-access checks, the
// folders of the file manager's windows (followed while the switch is on), or nothing. The
// switch's own texts say only what was asked; these say what is so, for the Home page and the
// tray.
#pragma once

#include <string>

#include "app/home_view.h"

namespace zefo {

enum class Protector { kNothing, kFileManager, kOnAccess };

struct ProtectionFacts {
  bool switch_on = false;     // real-time protection is asked for (the Home page shows it on)
  bool file_manager = false;  // a file manager that publishes its windows is on the session bus
  bool on_access = false;     // the scan service's on-access protection runs
};

Protector WhatProtects(const ProtectionFacts& facts);

constexpr char kNoFileManagerText[] = "Not protected: no file manager to follow";

// One line saying what protects (the Home page's caption, the tray tooltip's second line).
std::string ProtectorNote(Protector p, bool switch_on);

// The Home page as the switch's rules drew it, corrected where it says more or less than is
// so: "protected" with nothing watched becomes kNoFileManagerText; the service's protection
// shows as "Protected" even with the switch off. Everything else stays as drawn.
HomeView HonestHome(HomeView home, const ProtectionFacts& facts);

}  // namespace zefo
