/*
 * Names scripts, batch files, shortcuts and similar files by keyword rules, and HTML pages by the
 * VBScript they embed. CheckScript reads the file's head and tail once and finds every rule
 * keyword in one pass, giving a bit set. It then tries the rules in a fixed order, and the first
 * that holds sets the name. CheckHtml cuts the script text out of an upper-cased copy of the page.
 * It then reruns CheckScript on the page's own content under a .vbs path. A walk memo, when given,
 * answers whether a drive root has an autorun file.
 */
#include "detection/script_checks.h"

#include "core/file_helpers.h"
#include "core/path_text.h"
#include "detection/bytes_text.h"
#include "detection/keyword_set.h"

namespace zefo {
namespace {

// The keywords of the script rules, in the order of the set below.
enum Word : size_t {
  kRegWrite, kWscript, kScriptFullName, kFormatC, kFormatD, kAutoexec, kVersionRun,
  kDotBat, kDotVbs, kDotCmd, kDotPif, kKillExplorer, kDelExplorer, kAssocExe, kTaskkill, kAutorun,
};

// Built once on first use and shared by every call; with ZeroBytes::kRemoved, zero bytes in the
// content do not split a keyword.
const KeywordSet& ScriptWords() {
  static const KeywordSet words({"REGWRITE", "WSCRIPT", "WSCRIPT.SCRIPTFULLNAME", "FORMAT C:", "FORMAT D:\\",
                                 "AUTOEXEC.BAT", "VERSION\\RUN", ".BAT", ".VBS", ".CMD", ".PIF",
                                 "KILL EXPLORER.EXE", "DEL EXPLORER.EXE", "ASSOC .EXE=", "TASKKILL", "AUTORUN"},
                                KeywordSet::ZeroBytes::kRemoved);
  return words;
}

}  // namespace

bool CheckScript(const ScriptCheckInput& in, std::string* name) {
  const std::string& path = in.path;
  // Any other extension returns false before the content is read.
  if (!ExtensionInList(path, "VBS BAT INI LNK COM .DB VBE CMD")) return false;
  // One pass finds every keyword in the content as upper-cased text without zero bytes.
  const Bytes content = ReadHeadAndTail(*in.files, in.handle, in.size);
  // found holds one bit per keyword seen anywhere in the content; the rules below only test bits,
  // so the text is scanned once however many rules there are.
  const uint64_t found = ScriptWords().Find(AsText(content));
  auto has = [found](Word w) { return (found & KeywordSet::Bit(w)) != 0; };
  auto any = [found](std::initializer_list<Word> words) {
    for (Word w : words) if (found & KeywordSet::Bit(w)) return true;
    return false;
  };
  auto hit = [&](const char* n) {
    *name = n;
    return true;
  };
  // The first rule that holds wins. For example, content holding REGWRITE, WSCRIPT and FORMAT C:
  // is named "Malware Script", never Gen-ScriptVirut.
  if (has(kRegWrite) && has(kWscript)) return hit("Malware Script");
  if (has(kScriptFullName)) return hit("Malware Script");
  if (any({kFormatC, kFormatD, kAutoexec})) return hit("Gen-ScriptVirut");
  if (has(kVersionRun) && any({kDotBat, kDotVbs, kDotCmd, kDotPif})) return hit("Malware Script");
  // This rule applies only to .BAT and .CMD files that are not executable images, so an executable
  // image with such a name does not meet it.
  if (!in.is_executable_image && ExtensionInList(path, "BAT CMD") &&
      any({kKillExplorer, kDelExplorer, kAssocExe, kTaskkill})) {
    return hit("Gen-ScriptVirut");
  }
  // The first three characters are taken as the drive root. For example, "C:\dir\a.vbs" gives root
  // "C:\" and rest "dir\a.vbs". The file is named when that root has an autorun file and the
  // upper-cased content mentions the rest of its own path. The size test keeps substr in range.
  if (path.size() >= 3) {
    const std::string root = path.substr(0, 3), rest = path.substr(3);
    if (RootHasAutorun(*in.files->fs(), in.walk, root) &&
        Contains(UpperWithoutZeros(AsText(content)), UpperText(rest))) {
      return hit("Gen-ScriptVirut");
    }
  }
  const std::string upper_path = UpperText(path);
  // A .DB file whose name contains THUMB and that holds WSCRIPT or AUTORUN.
  if (Contains(UpperText(NamePart(path)), "THUMB") && EndsWith(upper_path, ".DB") && any({kWscript, kAutorun})) {
    return hit("Gen-ScriptVirut");
  }
  if (EndsWith(upper_path, ".VBS") && MostlyPunctuationAndDigits(AsText(content), in.yield, ZeroBytes::kRemoved)) {
    return hit("Gen-ScriptVirut[VBS]");
  }
  return false;
}

HtmlVerdict CheckHtml(const ScriptCheckInput& page, const std::string& app_folder, std::string* script_text) {
  if (!Extension4InList(page.path, ".HTM HTML")) return HtmlVerdict::kNoHit;
  const std::string text = ReadHandleText(*page.files, page.handle);
  // A page holds none of the three markers in the common case: one pass over its bytes says
  // so, and only a page that holds one is upper-cased.
  static const KeywordSet kMarkers({"<SCRIPT LANGUAGE=VBSCRIPT><!--", "<SCRIPT LANGUAGE=\"VBSCRIPT\">", "OPEN(\"README.EML"},
                                   KeywordSet::ZeroBytes::kKept);
  if (kMarkers.Find(text) == 0) return HtmlVerdict::kNoHit;
  const std::string h = UpperText(text);
  std::string start, end;
  // The unquoted marker is preferred when both occur. A page holding only the README.EML marker
  // skips extraction and is decided at the end.
  if (Contains(h, "<SCRIPT LANGUAGE=VBSCRIPT><!--")) {
    start = "<SCRIPT LANGUAGE=VBSCRIPT><!--";
    end = "//--></SCRIPT>";
  } else if (Contains(h, "<SCRIPT LANGUAGE=\"VBSCRIPT\">")) {
    start = "<SCRIPT LANGUAGE=\"VBSCRIPT\">";
    end = "</SCRIPT>";
  }
  // Example: for h "<SCRIPT LANGUAGE=VBSCRIPT><!--X//--></SCRIPT>Y", s1 is "X//--></SCRIPT>Y" and
  // s2 is "Y". The script is then s1 less 1 + 14 characters from its end, "X", upper-cased like h.
  if (!start.empty()) {
    // The text after the first marker, up to the next one of its kind.
    auto piece = [&](const std::string& marker, std::string* out) {
      const size_t at = h.find(marker);
      if (at == std::string::npos) return false;
      const size_t from = at + marker.size();
      const size_t next = h.find(marker, from);
      *out = h.substr(from, next == std::string::npos ? std::string::npos : next - from);
      return true;
    };
    std::string s1, s2;
    piece(start, &s1);
    // The size test keeps the unsigned subtraction below from wrapping. It fails when the end
    // marker lies past a second start marker, so s1 stops before it.
    if (!piece(end, &s2) || s2.size() + end.size() > s1.size()) return HtmlVerdict::kFailed;
    *script_text = s1.substr(0, s1.size() - s2.size() - end.size());
    // The copy keeps the page's handle and size, so CheckScript reads the page's bytes. Only the
    // path changes, to one that passes its extension filter and meets the .VBS rule. Which rule
    // hit is not kept.
    ScriptCheckInput script = page;
    script.path = app_folder + "\\tmp\\tmp.vbs";
    std::string ignored;
    if (CheckScript(script, &ignored)) return HtmlVerdict::kHit;
  }
  // Reached when no script was cut out or the script rules named nothing.
  return Contains(h, "OPEN(\"README.EML") ? HtmlVerdict::kHit : HtmlVerdict::kNoHit;
}

}  // namespace zefo
