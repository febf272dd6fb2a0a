/*
 * Holds the fixed pop-up menu trees of four lists and maps a list id to its tree. Each tree is a
 * root MenuItem with an empty caption whose items are the menu's entries, and an entry with items
 * of its own opens a submenu. The trees are namespace-level constants, so the pointer ListMenuOf
 * returns stays valid for the program's life.
 */
#include "scan/list_menus.h"

namespace zefo {
namespace {

// One divider shared by several menus. Its name is empty, so a handler cannot tell two separators
// apart; separator() recognises it by the caption alone.
const MenuItem kSeparator{"", "-", {}};

// Fix All and Fix Checked are submenus, so the names a click handler receives for them are the
// inner ones (mnFADel, mnFAQuar, mnFCDel, mnFCQuar).
const MenuItem kMalMenu{"mnLvMal",
                        "",
                        {{"mnFAll", "Fix All Item[s]", {{"mnFADel", "Delete", {}}, {"mnFAQuar", "Quarantine", {}}}},
                         {"mnFChk", "Fix Checked Item[s]", {{"mnFCDel", "Delete", {}}, {"mnFCQuar", "Quarantine", {}}}},
                         kSeparator,
                         {"mnIAll", "Ignore All Item[s]", {}},
                         {"mnIChk", "Ignore Checked Item[s]", {}},
                         kSeparator,
                         {"mnExMalLV", "Explore File", {}}}};

// This menu's divider has its own name, "bq1", instead of kSeparator; separator() still holds
// because the caption is "-".
const MenuItem kQuarMenu{"mnlvQuar",
                         "",
                         {{"mnRSel", "Restore Selected File[s]", {}},
                          {"mnRSelTo", "Restore Selected File[s] to . . .", {}},
                          {"bq1", "-", {}},
                          {"mnDeleteQ", "Delete All File[s]", {}},
                          {"mnDeleteSelQ", "Delete Selected File[s]", {}}}};

const MenuItem kProcessMenu{"mnlvProcess",
                            "",
                            {{"mnKillProc", "Kill Selected Process", {}},
                             {"mnPause", "Pause Selected Process", {}},
                             {"mnResProc", "Resume Selected Process", {}},
                             kSeparator,
                             {"mnRefreshP", "Refresh", {}},
                             kSeparator,
                             {"mnExpProc", "Explore Selected Process", {}}}};

const MenuItem kStartupMenu{"mnST",
                            "",
                            {{"mnRef", "Refresh", {}},
                             kSeparator,
                             {"mnES", "Enable Start-Up", {}},
                             {"mnDS", "Disable Start-Up", {}},
                             {"mnDelS", "Delete Start-Up", {}},
                             kSeparator,
                             {"mnEx", "Explore File", {}},
                             {"mnP", "Properties", {}}}};

}  // namespace

// The default case covers kRTP, kVirLst, kDlock and kSkipped, so a caller must test for nullptr
// before showing a menu.
const MenuItem* ListMenuOf(ListId id) {
  switch (id) {
    case ListId::kMal: return &kMalMenu;
    case ListId::kQuar: return &kQuarMenu;
    case ListId::kProcess: return &kProcessMenu;
    case ListId::kStartup: return &kStartupMenu;
    default: return nullptr;
  }
}

}  // namespace zefo
