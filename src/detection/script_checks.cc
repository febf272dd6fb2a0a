#include "detection/script_checks.h"

#include "core/file_helpers.h"
#include "core/path_text.h"
#include "detection/bytes_text.h"

namespace zefo {
namespace {

bool Any(std::string_view c, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) if (Contains(c, w)) return true;
  return false;
}

}  // namespace

bool CheckScript(const ScriptCheckInput& in, std::string* name) {
  const std::string& path = in.path;
  if (!ExtensionInList(path, "VBS BAT INI LNK COM .DB VBE CMD")) return false;
  const std::string c = UpperWithoutZeros(AsText(ReadHeadAndTail(*in.files, in.handle, in.size)));
  auto hit = [&](const char* n) {
    *name = n;
    return true;
  };
  if (Contains(c, "REGWRITE") && Contains(c, "WSCRIPT")) return hit("Malware Script");
  if (Contains(c, "WSCRIPT.SCRIPTFULLNAME")) return hit("Malware Script");
  if (Contains(c, "FORMAT C:") || Contains(c, "FORMAT D:\\") || Contains(c, "AUTOEXEC.BAT")) {
    return hit("Gen-ScriptVirut");
  }
  if (Contains(c, "VERSION\\RUN") && Any(c, {".BAT", ".VBS", ".CMD", ".PIF"})) return hit("Malware Script");
  if (!in.is_executable_image && ExtensionInList(path, "BAT CMD") &&
      Any(c, {"KILL EXPLORER.EXE", "DEL EXPLORER.EXE", "ASSOC .EXE=", "TASKKILL"})) {
    return hit("Gen-ScriptVirut");
  }
  if (path.size() >= 3) {
    const std::string root = path.substr(0, 3), rest = path.substr(3);
    if (FileExists(*in.files->fs(), root + "Autorun.Inf") && Contains(c, UpperText(rest))) {
      return hit("Gen-ScriptVirut");
    }
  }
  const std::string upper_path = UpperText(path);
  if (Contains(UpperText(NamePart(path)), "THUMB") && EndsWith(upper_path, ".DB") &&
      (Contains(c, "WSCRIPT") || Contains(c, "AUTORUN"))) {
    return hit("Gen-ScriptVirut");
  }
  if (EndsWith(upper_path, ".VBS") && MostlyPunctuationAndDigits(c, in.yield)) return hit("Gen-ScriptVirut[VBS]");
  return false;
}

HtmlVerdict CheckHtml(const ScriptCheckInput& page, const std::string& app_folder, std::string* script_text) {
  if (!Extension4InList(page.path, ".HTM HTML")) return HtmlVerdict::kNoHit;
  const std::string h = UpperText(ReadFileText(*page.files, page.path));
  std::string start, end;
  if (Contains(h, "<SCRIPT LANGUAGE=VBSCRIPT><!--")) {
    start = "<SCRIPT LANGUAGE=VBSCRIPT><!--";
    end = "//--></SCRIPT>";
  } else if (Contains(h, "<SCRIPT LANGUAGE=\"VBSCRIPT\">")) {
    start = "<SCRIPT LANGUAGE=\"VBSCRIPT\">";
    end = "</SCRIPT>";
  }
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
    if (!piece(end, &s2) || s2.size() + end.size() > s1.size()) return HtmlVerdict::kFailed;
    *script_text = s1.substr(0, s1.size() - s2.size() - end.size());
    ScriptCheckInput script = page;
    script.path = app_folder + "\\tmp\\tmp.vbs";
    std::string ignored;
    if (CheckScript(script, &ignored)) return HtmlVerdict::kHit;
  }
  return Contains(h, "OPEN(\"README.EML") ? HtmlVerdict::kHit : HtmlVerdict::kNoHit;
}

}  // namespace zefo
