/*
 * Writes and removes the desktop files that start the program at logon and add a scan action to
 * file manager menus. These files live under the XDG data and config folders fixed at
 * construction. Every action runs one helper script, which joins the selected paths into a single
 * bar-terminated argument after /S. Each file is written through a sibling renamed over it and is
 * skipped when it is already identical, so repeated calls change nothing. The shared uca.xml list
 * is edited as text: this program's action is cut out by its unique-id and then added back before
 * the last closing tag.
 */
#include "platform/linux/desktop_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/app_folder.h"

namespace zefo {

namespace {

namespace fs = std::filesystem;

constexpr char kActionName[] = "Scan with ZEFO Antivirus Plus";
constexpr char kThunarId[] = "zefo-antivirus-plus-scan";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a whole file through a new file renamed over it; mode for the new file. A file that
// already holds the text with that mode is left as it is (each start applies the options again).
bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  struct stat st;
  // Only the permission bits are compared (07777 masks off the file type), so a file with the
  // right text but another mode is rewritten.
  if (stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == mode && ReadAll(path) == text) return true;
  std::error_code ec;
  // Errors are ignored here: a missing folder makes the open below fail, and the flush check then
  // returns false.
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string fresh = path + ".zefo-new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  // The mode is set before the rename, so the file never appears under path with the default mode.
  chmod(fresh.c_str(), mode);
  if (rename(fresh.c_str(), path.c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

// Escapes the characters that matter in XML text. Single quotes pass through unchanged, which is
// allowed in element text such as <command>.
std::string XmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// uca.xml without this program's action; npos-free text; false when it is no action list.
bool WithoutOurThunarAction(const std::string& xml, std::string* out) {
  // The last closing tag is taken, and a text without one is not treated as an action list, so the
  // caller leaves it alone.
  const size_t end = xml.rfind("</actions>");
  if (end == std::string::npos) return false;
  std::string s = xml;
  const std::string id = std::string("<unique-id>") + kThunarId + "</unique-id>";
  // Repeats until no copy of the id is left, so duplicates from earlier runs are all removed, each
  // together with its enclosing <action> element.
  for (size_t at; (at = s.find(id)) != std::string::npos;) {
    const size_t open = s.rfind("<action>", at);
    const size_t close = s.find("</action>", at);
    // An id outside any action element makes the whole text count as unusable rather than being
    // cut blindly.
    if (open == std::string::npos || close == std::string::npos) return false;
    // 9 is the length of "</action>". One following line feed is removed too, so adding and then
    // removing restores the text byte for byte.
    size_t stop = close + 9;
    if (stop < s.size() && s[stop] == '\n') ++stop;
    s.erase(open, stop - open);
  }
  *out = s;
  return true;
}

}  // namespace

// Works in two passes. First it wraps the argument in double quotes, puts a backslash before ", `,
// $ and \, and doubles %. Then it escapes the whole result again as a string value. For /a\b the
// first pass gives "/a\\b" and the second "/a\\\\b".
std::string DesktopExecArgument(const std::string& arg) {
  // A line feed or carriage return cannot be carried by any quoting. The empty result makes the
  // callers write no entry.
  if (arg.find('\n') != std::string::npos || arg.find('\r') != std::string::npos) return "";
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  // The key's value is a string first: each backslash is written twice.
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Each single quote closes the quote, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string ShellQuoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// Empty folder arguments are replaced by what XdgFolder gives for the variable and its default.
DesktopEntries::DesktopEntries(std::string program, std::string data_home, std::string config_home)
    : program_(std::move(program)),
      data_home_(data_home.empty() ? XdgFolder("XDG_DATA_HOME", ".local/share") : std::move(data_home)),
      config_home_(config_home.empty() ? XdgFolder("XDG_CONFIG_HOME", ".config") : std::move(config_home)) {}

std::string DesktopEntries::AutostartFile() const { return config_home_ + "/autostart/zefo.desktop"; }
std::string DesktopEntries::HelperScript() const { return data_home_ + "/zefo/zefo-scan-selection"; }
std::string DesktopEntries::ThunarActions() const { return config_home_ + "/Thunar/uca.xml"; }

std::vector<std::string> DesktopEntries::ActionFiles() const {
  return {data_home_ + "/nautilus/scripts/" + kActionName, data_home_ + "/nemo/actions/zefo-scan.nemo_action",
          data_home_ + "/kio/servicemenus/zefo-scan.desktop"};
}

void DesktopEntries::SetAutostart(bool on) {
  const std::string exec = DesktopExecArgument(program_);
  // Turning it off and having an unquotable program path both remove the entry. The result of
  // unlink is not checked, so a missing file is fine.
  if (!on || exec.empty()) {
    unlink(AutostartFile().c_str());
    return;
  }
  WriteFileAtomically(AutostartFile(),
                      "[Desktop Entry]\nType=Application\nName=ZEFO Antivirus Plus\n"
                      "Comment=Starts ZEFO Antivirus Plus at logon\nExec=" + exec + " /U\nIcon=zefo\n"
                      "Terminal=false\nX-GNOME-Autostart-enabled=true\n",
                      0644);
}

void DesktopEntries::SetFileManagerActions(bool on) {
  const std::vector<std::string> files = ActionFiles();
  std::string thunar;
  // Read before either branch: removal needs the list without this action, and adding starts from
  // that same text, so copies never pile up.
  const bool thunar_ok = WithoutOurThunarAction(ReadAll(ThunarActions()), &thunar);
  if (!on) {
    for (const std::string& f : files) unlink(f.c_str());
    unlink(HelperScript().c_str());
    // A missing uca.xml, or one that is no action list, is not written on removal.
    if (thunar_ok) WriteFileAtomically(ThunarActions(), thunar, 0644);
    return;
  }
  const std::string helper_exec = DesktopExecArgument(HelperScript());
  // An unquotable helper path installs nothing and leaves any files written earlier in place.
  if (helper_exec.empty()) return;
  // The selection arrives as arguments; each path is made absolute and followed by "|".
  const std::string script =
      "#!/bin/sh\n"
      "# Scans the files and folders selected in the file manager with ZEFO Antivirus Plus.\n"
      "list=\n"
      "for f in \"$@\"; do\n"
      "  case $f in /*) ;; *) f=$PWD/$f ;; esac\n"
      "  list=$list$f'|'\n"
      "done\n"
      "exec " + ShellQuoted(program_) + " /S \"$list\"\n";
  // Made executable because files[0] and the Exec lines run the helper directly.
  WriteFileAtomically(HelperScript(), script, 0755);
  // files[0] is itself run as a script with the selection as its arguments, and it passes them on
  // unchanged.
  WriteFileAtomically(files[0], "#!/bin/sh\nexec " + ShellQuoted(HelperScript()) + " \"$@\"\n", 0755);
  WriteFileAtomically(files[1],
                      std::string("[Nemo Action]\nName=") + kActionName +
                          "\nComment=Scans the selection for viruses\nExec=" + helper_exec +
                          " %F\nIcon-Name=zefo\nSelection=notnone\nExtensions=any;\n",
                      0644);
  WriteFileAtomically(files[2],
                      std::string("[Desktop Entry]\nType=Service\nMimeType=all/all;\nActions=zefoScan;\n"
                                  "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n[Desktop Action zefoScan]\nName=") +
                          kActionName + "\nIcon=zefo\nExec=" + helper_exec + " %F\n",
                      0755);
  // Without a usable list an empty one is the base, but it is written only when no file exists yet
  // (checked below).
  if (!thunar_ok) thunar = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
  const std::string action = std::string("<action>\n\t<icon>zefo</icon>\n\t<name>") + kActionName +
                             "</name>\n\t<unique-id>" + kThunarId + "</unique-id>\n\t<command>" +
                             XmlEscaped(ShellQuoted(HelperScript())) +
                             " %F</command>\n\t<description>Scans the selection for viruses</description>\n"
                             "\t<patterns>*</patterns>\n\t<directories/>\n\t<audio-files/>\n\t<image-files/>\n"
                             "\t<other-files/>\n\t<text-files/>\n\t<video-files/>\n</action>\n";
  // Another program's uca.xml that is no action list is left as it is.
  if (thunar_ok || !fs::exists(ThunarActions())) {
    // Inserted just before the last </actions>, after any actions already there.
    thunar.insert(thunar.rfind("</actions>"), action);
    WriteFileAtomically(ThunarActions(), thunar, 0644);
  }
}

// Reports only what is on disk: a line for each existing file, and uca.xml only when it contains
// this program's unique-id.
std::vector<std::string> DesktopEntries::State() {
  std::vector<std::string> lines;
  if (fs::exists(AutostartFile())) lines.push_back("autostart: " + AutostartFile());
  for (const std::string& f : ActionFiles()) {
    if (fs::exists(f)) lines.push_back("action: " + f);
  }
  if (ReadAll(ThunarActions()).find(std::string("<unique-id>") + kThunarId) != std::string::npos) {
    lines.push_back("action: " + ThunarActions());
  }
  return lines;
}

}  // namespace zefo
