#include "detection/member_check.h"

#include "core/path_text.h"
#include "detection/bytes_text.h"
#include "detection/content_patterns.h"

namespace zefo {
namespace {

bool Any(std::string_view c, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) if (Contains(c, w)) return true;
  return false;
}

std::string ByContent(std::string_view t, const std::string& u) {
  using namespace byte_strings;
  if (StartsWith(t, "MZ")) {
    if (Contains(u, "IMISSYOU")) return "Win32/Runonce";
    const std::pair<std::string_view, const char*> rows[] = {
        {kAlmanA, "Win32/Alman.A"},   {kAlmanB1, "Win32/Alman.B"},   {kAlmanB2, "Win32/Alman.B"},
        {kRich1, "Win32/Oliga"},      {kRich2, "Win32/Oliga"},       {kSysyer, "Win32/Sysyer"},
        {kVitro, "Win32/Vitro"},      {kRamnit, "Win32/Ramnit.L"},   {kTeddy, "Win32/TeddyBear"},
        {kAlmanB3, "Win32/Alman.B"},  {kService1, "Win32/Service"},  {kRunOnce, "Win32/Runonce"},
        {kEicar, "Heuristic.Eicar !!!"}, {kService2, "Win32/Service"}, {kSpooler, "Win32/Spooler"},
    };
    for (const auto& [bytes, name] : rows) {
      if (Contains(t, bytes)) return name;
    }
    if (SalityLayout(t)) return "Win32/Sality";
  } else if (StartsWith(t, "MS")) {
    if (Contains(u, "MSFT")) return "Win32:Malware-Gen";
  } else if (StartsWith(t, "HE")) {
    if (Contains(u, "IMISSYOU")) return "FakeMail.R[Vrt]";
  }
  return std::string();
}

std::string ByName(std::string_view t, const std::string& u, const std::string& n, const YieldHook& yield) {
  if (ExtensionInList(n, "HTML HTM HTA") && Contains(u, "IMISSYOU")) return "Infected HTML";
  if (ExtensionInList(n, "INF")) {
    const bool autorun = Contains(u, "[AUTORUN]");
    if (autorun && Contains(u, ".PIF")) return "Malware Autorun";
    if (autorun && Contains(u, ".BAT")) return "Trojan.Autorun.lnk";
    if (autorun && (Contains(u, ".CMD") || Contains(u, "SHELL"))) return "Trojan.Autorun.Ink";
    if (autorun && Contains(u, "OPEN\\COMMAND")) return "Malware Autorun";
    if (autorun && Contains(u, "EXPLORE\\COMMAND")) return "Trojan.Autorun.Ink";
    if (Contains(u, "WSCRIPT")) return "Trojan.Autorun.Ink";
  }
  if (ExtensionInList(n, "LNK") && Any(u, {".SCR", ".VBS", ".DB", "//E:VBSCRIPT"})) return "Gen-LnkVirut[lnk]";
  if (ExtensionInList(n, "BAT CMD") && Any(u, {"KILL EXPLORER.EXE", "DEL EXPLORER.EXE", "ASSOC .EXE=", "TASKKILL"})) {
    return "Gen-BotVirut[Bsc]";
  }
  if (ExtensionInList(n, "VBS BAT INI .DB VBE COM")) {
    if (Contains(u, "REGWRITE") && Contains(u, "WSCRIPT")) return "Gen-ScriptVirut[Scp]";
    if (Any(u, {"WSCRIPT.SCRIPTFULLNAME", "FORMAT C:\\", "FORMAT D:\\", "AUTOEXEC.BAT"})) return "Gen-ScriptVirut[Scp]";
    if (Contains(u, "VERSION\\RUN")) {
      if (Contains(u, ".BAT")) return "Gen-ScriptVirut[BAT]";
      if (Contains(u, ".CMD")) return "Gen-ScriptVirut[cmd]";
      if (Contains(u, ".VBS")) return "Gen-ScriptVirut[Vbs]";
      if (Contains(u, ".PIF")) return "Wuttara.Generator";
    }
  }
  if (Contains(t, byte_strings::kKsplood)) return "Win32/KSplood";
  if (EndsWith(n, ".VBS") && MostlyPunctuationAndDigits(t, yield)) return "Malware Script";
  return std::string();
}

}  // namespace

std::string ArchiveMemberVerdict(const Bytes& data, int32_t n, const std::string& member_name, const YieldHook& yield) {
  const std::string_view t = AsText(data).substr(0, n < 0 ? 0 : static_cast<size_t>(n));
  const std::string u = UpperText(t);
  std::string name = ByContent(t, u);
  if (name.empty()) name = ByName(t, u, UpperText(member_name), yield);
  return name;
}

void CheckArchiveMember(const Bytes& data, int32_t n, const std::string& member_name, const std::string& archive_path,
                        ResultSink* sink, const YieldHook& yield) {
  const std::string name = ArchiveMemberVerdict(data, n, member_name, yield);
  if (name.empty() || !sink) return;
  sink->AddDetectionRow({name, archive_path + "|> " + member_name, std::to_string(n)}, kScrollAfterRows);
}

}  // namespace zefo
