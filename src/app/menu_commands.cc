/*
 * Maps the menu and button commands to their windows' control names and back, one constant table
 * per command enum. The overloads choose the table by their argument's type and pass it to two
 * templates that walk it linearly, so each name and command stay paired in a single row.
 */
#include "app/menu_commands.h"

namespace zefo {
namespace {

// One row: a command and the control name a click arrives with.
template <typename Command>
struct ControlName {
  Command command;
  const char* control;
};

// The one table of control names.
constexpr ControlName<QuarantineCommand> kQuarantineControls[] = {
    {QuarantineCommand::kRestoreSelected, "mnRSel"},
    {QuarantineCommand::kRestoreSelectedTo, "mnRSelTo"},
    {QuarantineCommand::kDeleteAll, "mnDeleteQ"},
    {QuarantineCommand::kDeleteSelected, "mnDeleteSelQ"},
};
constexpr ControlName<TrayCommand> kTrayControls[] = {
    {TrayCommand::kOpen, "mnOP"}, {TrayCommand::kRunOnStartUp, "mnROS"}, {TrayCommand::kEnableProtection, "mnEP"},
    {TrayCommand::kAbout, "mnAD"}, {TrayCommand::kExit, "mnEA"},
};
constexpr ControlName<LockCommand> kLockControls[] = {
    {LockCommand::kLock, "cLock"},
    {LockCommand::kUnlock, "cULock"},
};
constexpr ControlName<ProtectionCommand> kProtectionControls[] = {
    {ProtectionCommand::kDeleteAll, "cmdDelAll"},
    {ProtectionCommand::kQuarantineAll, "cmdQuarAll"},
    {ProtectionCommand::kClose, "cClose"},
    {ProtectionCommand::kMenuDeleteAll, "mnDel"},
    {ProtectionCommand::kMenuQuarantineAll, "mnQuar"},
    {ProtectionCommand::kDeleteChecked, "mnDelC"},
    {ProtectionCommand::kQuarantineChecked, "mnQuarC"},
    {ProtectionCommand::kIgnoreAll, "mnIA"},
    {ProtectionCommand::kIgnoreChecked, "mnIC"},
};

// Compares by std::string equality, so the match is exact and case-sensitive; the first matching
// row wins and *command is left untouched when none matches.
template <typename Command, size_t N>
bool Find(const ControlName<Command> (&table)[N], const std::string& control, Command* command) {
  for (const ControlName<Command>& c : table) {
    if (control == c.control) {
      *command = c.command;
      return true;
    }
  }
  return false;
}

// Returns an empty string, never null, for a command with no row in the table.
template <typename Command, size_t N>
const char* Name(const ControlName<Command> (&table)[N], Command command) {
  for (const ControlName<Command>& c : table) {
    if (c.command == command) return c.control;
  }
  return "";
}

}  // namespace

// The pointer's enum type chooses the overload, so a name from one menu never resolves to another
// menu's command.
bool CommandOfControl(const std::string& control, QuarantineCommand* c) { return Find(kQuarantineControls, control, c); }
bool CommandOfControl(const std::string& control, TrayCommand* c) { return Find(kTrayControls, control, c); }
bool CommandOfControl(const std::string& control, LockCommand* c) { return Find(kLockControls, control, c); }
bool CommandOfControl(const std::string& control, ProtectionCommand* c) { return Find(kProtectionControls, control, c); }

const char* ControlOf(QuarantineCommand c) { return Name(kQuarantineControls, c); }
const char* ControlOf(TrayCommand c) { return Name(kTrayControls, c); }
const char* ControlOf(LockCommand c) { return Name(kLockControls, c); }
const char* ControlOf(ProtectionCommand c) { return Name(kProtectionControls, c); }

}  // namespace zefo
