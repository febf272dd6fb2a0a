/*
 * Tells an object's kind from its leading bytes as the extension-like tag the name-based checks
 * use. KindOfContent tries binary magics first. For text without NUL bytes it then tries a shebang
 * line, encoded-script and BinHex marks, mail, an autorun section, HTML and batch files, and
 * finally weighs VBScript against JavaScript by counting marker words. HandOutFound uses it to
 * name and tag the bytes a container passes on, and DecodeLimit bounds how much a decoder may
 * write per object.
 */
#include "unpack/content_kind.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "unpack/mail_message.h"

namespace zefo {
namespace {

bool StartsWith(std::string_view s, std::string_view with) { return s.substr(0, with.size()) == with; }

bool HasAny(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// Counts how many of the words occur at least once, not how often they occur.
int CountOf(std::string_view text, std::initializer_list<std::string_view> words) {
  int n = 0;
  for (std::string_view w : words) n += text.find(w) != std::string_view::npos;
  return n;
}

// Folds ASCII letters only; other bytes are kept as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view SkipSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  return s.substr(i);
}

// The kinds a binary header shows.
std::string BinaryKind(std::string_view h) {
  static constexpr unsigned char kShellLink[20] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0,
                                                   0,    0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  static constexpr unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  static constexpr unsigned char kTnef[4] = {0x78, 0x9F, 0x3E, 0x22};
  const auto at = [&h](size_t offset, const void* magic, size_t n) {
    return h.size() >= offset + n && std::memcmp(h.data() + offset, magic, n) == 0;
  };
  if (at(0, kShellLink, sizeof(kShellLink))) return "LNK";
  if (at(0, "MZ", 2)) return "EXE";
  if (at(0, kCompound, sizeof(kCompound))) return "DOC";
  if (at(0, kTnef, sizeof(kTnef))) return "DAT";
  if (at(0, "PK\x03\x04", 4)) return "ZIP";
  if (at(0, "\x1F\x8B", 2)) return "GZ";
  if (at(257, "ustar", 5)) return "TAR";
  if (at(0, "{\\rtf", 5)) return "RTF";
  // The PDF mark may sit anywhere in the first 1024 bytes, but only after text without a NUL, so a
  // binary file that merely contains the mark is not a PDF.
  if (const size_t pdf = h.substr(0, 1024).find("%PDF-");
      pdf != std::string_view::npos && h.substr(0, pdf).find('\0') == std::string_view::npos) {
    return "PDF";
  }
  return std::string();
}

// The interpreter a "#!" line names, as its scripts' extension.
std::string ShebangKind(std::string_view text) {
  // Takes the rest of the first line after "#!". The head starts with "#!", so a newline is never
  // found before offset 2.
  std::string_view line = text.substr(2, text.find('\n') == std::string_view::npos ? std::string_view::npos
                                                                                   : text.find('\n') - 2);
  line = SkipSpace(line);
  size_t end = 0;
  while (end < line.size() && !IsSpace(line[end])) ++end;
  std::string_view program = line.substr(0, end);
  // Only the last path part counts: "/usr/bin/python3" gives "python3", which matches "python" as
  // a prefix.
  if (const size_t slash = program.rfind('/'); slash != std::string_view::npos) program.remove_prefix(slash + 1);
  if (program == "env") {  // "#!/usr/bin/env python3": the program is the next word
    std::string_view rest = SkipSpace(line.substr(end));
    size_t e = 0;
    while (e < rest.size() && !IsSpace(rest[e])) ++e;
    program = rest.substr(0, e);
  }
  if (StartsWith(program, "python")) return "PY";
  if (StartsWith(program, "perl")) return "PL";
  if (StartsWith(program, "ruby")) return "RB";
  if (StartsWith(program, "php")) return "PHP";
  if (StartsWith(program, "node") || StartsWith(program, "nodejs")) return "JS";
  // Any other interpreter, or none, counts as a shell script.
  return "SH";
}

// Whether some line of the text is "[autorun]" (blanks around it allowed).
bool HasAutorunSection(std::string_view lower) {
  // Each line is trimmed of blanks at both ends before the comparison. The text is already lower
  // case, so "  [AutoRun]\r" matches.
  size_t from = 0;
  while (from < lower.size()) {
    size_t end = lower.find('\n', from);
    if (end == std::string_view::npos) end = lower.size();
    std::string_view line = SkipSpace(lower.substr(from, end - from));
    while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
    if (line == "[autorun]") return true;
    from = end + 1;
  }
  return false;
}

bool LooksLikeHtml(std::string_view lower) {
  const std::string_view text = SkipSpace(lower);
  // The text must begin with a tag and also contain one of the listed tags, so text that only
  // mentions a tag later on is not a page.
  if (text.empty() || text[0] != '<') return false;
  return HasAny(text, {"<html", "<!doctype html", "<head", "<body", "<script", "<iframe", "<a href", "<meta ",
                       "<title", "<div", "<form", "<img ", "<table", "<p>", "<span", "<style", "<object",
                       "<embed", "<frameset", "<br>"});
}

bool LooksLikeBatch(std::string_view lower) {
  const std::string_view text = SkipSpace(lower);
  if (StartsWith(text, "@echo") || StartsWith(text, "@rem") || StartsWith(text, "rem ") || StartsWith(text, "::") ||
      StartsWith(text, "@setlocal") || StartsWith(text, "setlocal")) {
    return true;
  }
  // Without a leading marker, at least two different batch markers are needed; a single one is not
  // enough.
  return CountOf(text, {"\necho ", "\r\necho ", "%~dp0", "goto :eof", "\nset /a ", "\nset /p ", "errorlevel"}) >= 2;
}

// "VBS", "JS" or empty, from the words each language's scripts are made of.
std::string ScriptKind(std::string_view lower) {
  // Each list counts the distinct markers present, and ties go to VBS. For example, text with "dim
  // " after a newline, "end sub" and "msgbox " but no JavaScript words scores 3 to 0, giving
  // "VBS".
  const int vbs = CountOf(lower, {"on error resume next", "\ndim ", "end sub", "end function", "set ", " = createobject(",
                                  "=createobject(", "executeglobal", "execute(", "msgbox ", "wscript.echo ", "\" & ",
                                  "&chr(", "chr(", "end if", " then\r", " then\n"});
  const int js = CountOf(lower, {"var ", "function(", "function ", "new activexobject", "document.write", "};", "let ",
                                 "const ", "=>", "eval(", "wscript.createobject(", "\");\n", "\");\r"});
  if (vbs == 0 && js == 0) {
    // When neither list matched, a bare reference to WScript or CreateObject still counts as
    // VBScript.
    return HasAny(lower, {"wscript.", "createobject("}) ? "VBS" : std::string();
  }
  return vbs >= js ? "VBS" : "JS";
}

}  // namespace

std::string KindOfContent(std::string_view head) {
  head = head.substr(0, kKindHeadBytes);
  std::string kind = BinaryKind(head);
  if (!kind.empty()) return kind;
  // A UTF-8 byte order mark is skipped only after the binary checks, which look at the untouched
  // head.
  if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  // Empty text, or any NUL byte, means binary of no known kind, so the result is empty.
  if (head.empty() || head.find('\0') != std::string_view::npos) return std::string();
  if (StartsWith(head, "#!")) return ShebangKind(head);
  if (StartsWith(head, "#@~^")) return "VBE";  // an encoded script's mark
  if (head.find("(This file must be converted with BinHex") != std::string_view::npos) return "HQX";
  // Mail is checked before autorun, HTML and scripts, so a mail carrying HTML or script text is
  // still "EML".
  if (LooksLikeMail(head)) return "EML";
  const std::string lower = Lower(head);
  if (HasAutorunSection(lower)) return "INF";
  if (LooksLikeHtml(lower)) return "HTM";
  if (LooksLikeBatch(lower)) return "BAT";
  return ScriptKind(lower);
}

// ("report", "VBS") gives "report.vbs"; an empty kind gives "report" unchanged.
std::string NameForKind(const std::string& stem, const std::string& kind) {
  if (kind.empty()) return stem;
  if (kind == "INF") return "autorun.inf";
  return stem + "." + Lower(kind);
}

bool HandOutFound(StageContext& context, const ScanObject& container, const std::string& name,
                  const std::string& stem, std::string_view bytes) {
  // The kind is worked out from the bytes even when the format supplies a name, and is passed on
  // either way.
  const std::string kind = KindOfContent(bytes.substr(0, kKindHeadBytes));
  return context.HandOut(container, name.empty() ? NameForKind(stem, kind) : name, bytes, kind);
}

// A 100 MiB file limit and a 50 MiB scan limit give 50 MiB + 1. With neither limit set (zero or
// below) the result is 2^30 + 1, and a 4 GiB file limit is still capped to 2^30 + 1.
size_t DecodeLimit(const StageContext& context) {
  constexpr int64_t kOwnBound = 1LL << 30;
  const ScanLimits& limits = context.stage_options().limits;
  int64_t bound = limits.max_file_size > 0 ? limits.max_file_size : kOwnBound;
  if (limits.max_scan_size > 0) bound = std::min(bound, limits.max_scan_size);
  return static_cast<size_t>(std::min(bound, kOwnBound)) + 1;
}

}  // namespace zefo
