/*
 * Turns three facts about the machine into what actually protects it, and uses that to correct the
 * Home page's caption and shield where the switch drew them otherwise.
 */
#include "app/protection_state.h"

namespace zefo {

Protector WhatProtects(const ProtectionFacts& f) {
  if (f.on_access) return Protector::kOnAccess;
  if (f.switch_on && f.file_manager) return Protector::kFileManager;
  return Protector::kNothing;
}

std::string ProtectorNote(Protector p, bool switch_on) {
  switch (p) {
    case Protector::kOnAccess:
      return "The scan service checks every file as it is written.";
    case Protector::kFileManager:
      return "Real-time protection watches the folders you open.";
    case Protector::kNothing:
      break;
  }
  return switch_on ? "No file manager window can be followed and the scan service does not run."
                   : "Real-time protection is off.";
}

HomeView HonestHome(HomeView home, const ProtectionFacts& facts) {
  const Protector p = WhatProtects(facts);
  // Only the shield flag is compared: on-access with no shield becomes green "Protected", nothing
  // with a shield becomes red, and kFileManager keeps the drawn look.
  if (p == Protector::kOnAccess && !home.picSec) {
    home.lbSec = {"Protected", kGreen};
    home.picSec = true;
  } else if (p == Protector::kNothing && home.picSec) {
    home.lbSec = {kNoFileManagerText, kDarkRed};
    home.picSec = false;
  }
  return home;
}

}  // namespace zefo
