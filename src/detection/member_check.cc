/*
 * Names one unpacked archive member from its first n bytes and its name. The member's keywords are
 * found once into a bit set that both rule groups read. The content rules, chosen by the text's
 * first two bytes, go first. The name rules, chosen by the upper-cased name's extension, run only
 * when the content rules give empty text. The first rule that holds gives the name, so rule order
 * decides between overlapping hits.
 */
#include "detection/member_check.h"

#include "core/path_text.h"
#include "detection/bytes_text.h"
#include "detection/byte_pattern_set.h"
#include "detection/content_patterns.h"
#include "detection/keyword_set.h"

namespace zefo {
namespace {

// The keywords of the member rules, found in one pass over the member's folded text.
enum Word : size_t {
  kIMissYou, kMsft, kAutorunSection, kDotPif, kDotBat, kDotCmd, kShell, kOpenCommand, kExploreCommand, kWscript,
  kDotScr, kDotVbs, kDotDb, kVbscriptEngine, kKillExplorer, kDelExplorer, kAssocExe, kTaskkill, kRegWrite,
  kScriptFullName, kFormatC, kFormatD, kAutoexec, kVersionRun,
};

// Built on first use and then shared. Each Word value is used as its keyword's bit index, so the
// strings must stay in the enum's order.
const KeywordSet& MemberWords() {
  static const KeywordSet words({"IMISSYOU", "MSFT", "[AUTORUN]", ".PIF", ".BAT", ".CMD", "SHELL", "OPEN\\COMMAND",
                                 "EXPLORE\\COMMAND", "WSCRIPT", ".SCR", ".VBS", ".DB", "//E:VBSCRIPT",
                                 "KILL EXPLORER.EXE", "DEL EXPLORER.EXE", "ASSOC .EXE=", "TASKKILL", "REGWRITE",
                                 "WSCRIPT.SCRIPTFULLNAME", "FORMAT C:\\", "FORMAT D:\\", "AUTOEXEC.BAT",
                                 "VERSION\\RUN"},
                                KeywordSet::ZeroBytes::kKept);
  return words;
}

// Holds the bit set from MemberWords().Find. Any stops at the first keyword found and is false for
// an empty list.
struct Found {
  uint64_t bits;
  bool operator()(Word w) const { return (bits & KeywordSet::Bit(w)) != 0; }
  bool Any(std::initializer_list<Word> words) const {
    for (Word w : words) if ((*this)(w)) return true;
    return false;
  }
};

std::string ByContent(std::string_view t, const Found& u) {
  using namespace byte_strings;
  // Only the MZ group matches the byte strings and tries the Sality layout. The MS and HE groups
  // each test one keyword.
  if (StartsWith(t, "MZ")) {
    if (u(kIMissYou)) return "Win32/Runonce";
    // The byte strings in the order of their rules, found in one pass.
    static const BytePatternSet kStrings({kAlmanA, kAlmanB1, kAlmanB2, kRich1, kRich2, kSysyer, kVitro, kRamnit, kTeddy,
                                          kAlmanB3, kService1, kRunOnce, kEicar, kService2, kSpooler});
    static constexpr const char* kNames[] = {
        "Win32/Alman.A", "Win32/Alman.B",  "Win32/Alman.B",   "Win32/Oliga",       "Win32/Oliga",
        "Win32/Sysyer",  "Win32/Vitro",    "Win32/Ramnit.L",  "Win32/TeddyBear",   "Win32/Alman.B",
        "Win32/Service", "Win32/Runonce",  "Heuristic.Eicar !!!", "Win32/Service", "Win32/Spooler",
    };
    // kNames runs parallel to kStrings, and the pick follows list position. With kRich1 (index 3)
    // and kRamnit (index 7) both present, the result is "Win32/Oliga". A new string needs its name
    // at the same index.
    const int first = BytePatternSet::First(kStrings.Find(t));
    if (first >= 0) return kNames[first];
    if (SalityLayout(t)) return "Win32/Sality";
  } else if (StartsWith(t, "MS")) {
    if (u(kMsft)) return "Win32:Malware-Gen";
  } else if (StartsWith(t, "HE")) {
    if (u(kIMissYou)) return "FakeMail.R[Vrt]";
  }
  return std::string();
}

// n arrives upper-cased, so the extension lists and the .VBS test compare in upper case. An INF
// with [AUTORUN], .BAT and .PIF gives "Malware Autorun" because .PIF is tested first. WSCRIPT
// alone is enough without [AUTORUN].
std::string ByName(std::string_view t, const Found& u, const std::string& n, const YieldHook& yield) {
  if (ExtensionInList(n, "HTML HTM HTA") && u(kIMissYou)) return "Infected HTML";
  if (ExtensionInList(n, "INF")) {
    const bool autorun = u(kAutorunSection);
    if (autorun && u(kDotPif)) return "Malware Autorun";
    if (autorun && u(kDotBat)) return "Trojan.Autorun.lnk";
    if (autorun && (u(kDotCmd) || u(kShell))) return "Trojan.Autorun.Ink";
    if (autorun && u(kOpenCommand)) return "Malware Autorun";
    if (autorun && u(kExploreCommand)) return "Trojan.Autorun.Ink";
    if (u(kWscript)) return "Trojan.Autorun.Ink";
  }
  if (ExtensionInList(n, "LNK") && u.Any({kDotScr, kDotVbs, kDotDb, kVbscriptEngine})) return "Gen-LnkVirut[lnk]";
  if (ExtensionInList(n, "BAT CMD") && u.Any({kKillExplorer, kDelExplorer, kAssocExe, kTaskkill})) {
    return "Gen-BotVirut[Bsc]";
  }
  if (ExtensionInList(n, "VBS BAT INI .DB VBE COM")) {
    if (u(kRegWrite) && u(kWscript)) return "Gen-ScriptVirut[Scp]";
    if (u.Any({kScriptFullName, kFormatC, kFormatD, kAutoexec})) return "Gen-ScriptVirut[Scp]";
    if (u(kVersionRun)) {
      if (u(kDotBat)) return "Gen-ScriptVirut[BAT]";
      if (u(kDotCmd)) return "Gen-ScriptVirut[cmd]";
      if (u(kDotVbs)) return "Gen-ScriptVirut[Vbs]";
      if (u(kDotPif)) return "Wuttara.Generator";
    }
  }
  // Tested for every name, once all the extension rules gave nothing.
  if (Contains(t, byte_strings::kKsplood)) return "Win32/KSplood";
  if (EndsWith(n, ".VBS") && MostlyPunctuationAndDigits(t, yield)) return "Malware Script";
  return std::string();
}

}  // namespace

std::string ArchiveMemberVerdict(const Bytes& data, int32_t n, const std::string& member_name, const YieldHook& yield) {
  // A negative n gives empty text, and substr clamps an n beyond the data to the data's size.
  const std::string_view t = AsText(data).substr(0, n < 0 ? 0 : static_cast<size_t>(n));
  // The upper-cased text's keywords, without upper-casing the text.
  const Found u{MemberWords().Find(t)};
  std::string name = ByContent(t, u);
  // The member name is upper-cased only when the content rules found nothing.
  if (name.empty()) name = ByName(t, u, UpperText(member_name), yield);
  return name;
}

void CheckArchiveMember(const Bytes& data, int32_t n, const std::string& member_name, const std::string& archive_path,
                        ResultSink* sink, const YieldHook& yield) {
  const std::string name = ArchiveMemberVerdict(data, n, member_name, yield);
  // The verdict is worked out even without a sink. The row's size column is n as decimal text.
  if (name.empty() || !sink) return;
  sink->AddDetectionRow({name, archive_path + "|> " + member_name, std::to_string(n)}, kScrollAfterRows);
}

}  // namespace zefo
