// The commands of the program's menus and buttons, by what they do. The windows' control
// names ("mnRSel", "cLock", "mnEA", ...) are in one table, used only at the window's edge,
// where a click arrives with its control's name: everywhere else a command is an enum, so a
// misspelt command does not build.
#pragma once

#include <string>

#include "protect/protection_window.h"

namespace zefo {

// The Quarantine list's menu.
enum class QuarantineCommand { kRestoreSelected, kRestoreSelectedTo, kDeleteAll, kDeleteSelected };
// The tray menu (mnFile).
enum class TrayCommand { kOpen, kRunOnStartUp, kEnableProtection, kAbout, kExit };
// The Disk Lock page's buttons.
enum class LockCommand { kLock, kUnlock };

// The command of a control name; false when the control runs no such command.
bool CommandOfControl(const std::string& control, QuarantineCommand* command);
bool CommandOfControl(const std::string& control, TrayCommand* command);
bool CommandOfControl(const std::string& control, LockCommand* command);
bool CommandOfControl(const std::string& control, ProtectionCommand* command);

// The control name of a command.
const char* ControlOf(QuarantineCommand command);
const char* ControlOf(TrayCommand command);
const char* ControlOf(LockCommand command);
const char* ControlOf(ProtectionCommand command);

}  // namespace zefo
