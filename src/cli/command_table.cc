/*
 * Holds the one static table of zefo-cli commands and builds every help text from it. CliCommands
 * builds the vector on its first call, and every other function here reads it. FindCliCommand
 * looks a command up by name, and UsageOf joins that command's forms into a one-line usage
 * message. OverallHelp lists each command with its summary. CommandHelpText lays out one command's
 * forms, wrapped by WrapForm, followed by its summary and its option lines. The order of the
 * entries is the order in which help lists the commands.
 */
#include "cli/command_table.h"

#include "core/command_line.h"

#include <algorithm>

namespace zefo {

// Returns a reference to a function-local static, so the table is built only once, on first use,
// and C++11 makes that first build thread-safe. Its elements live until the program ends, which is
// why FindCliCommand can hand out plain pointers into it.
const std::vector<CliCommand>& CliCommands() {
  // Each entry fills CliCommand in field order: name, run function, summary, synopsis forms,
  // completion words, takes_files, and option lines. The words list (for completion) and the
  // options list (for help) are written separately, so a new flag appears in both only if it is
  // added to both. Forms are written without the leading "zefo-cli ". CommandHelpText adds that
  // prefix, but UsageOf does not.
  static const std::vector<CliCommand> commands = {
      {"scan", RunScan, "scan files and folders (or the running processes) and report what the checks find",
       {"scan [--heuristics|--no-heuristics] [--archives|--no-archives] [--filter-ext] [--filter-size] "
        "[--entry=file|realtime|process] [--db=FILE] [--database=PATH]... [--threads=N] [--json] [--fix=quarantine|delete] "
        "[--show-excluded] [--show-skipped] [--alert-exceeds-max] [--no-cache] [--service[=SOCKET]] "
        "[--history-kind=KIND] [--all-match] [--detect-pua] [--max-filesize=SIZE] [--max-scansize=SIZE] "
        "[--max-recursion=N] [--max-files=N] [--max-scantime=MS] [--alert-encrypted] PATH...|--quick|--full",
        "scan --processes [--json] [--db=FILE] [--database=PATH]..."},
       {"--heuristics", "--no-heuristics", "--archives", "--no-archives", "--filter-ext", "--filter-size",
        "--entry=file", "--entry=realtime", "--entry=process", "--db=", "--database=", "--threads=", "--json", "--fix=quarantine",
        "--fix=delete", "--show-excluded", "--show-skipped", "--alert-exceeds-max", "--no-cache", "--service",
        "--service=", "--history-kind=", "--quick", "--full", "--processes", "--all-match",
        "--detect-pua", "--max-filesize=", "--max-scansize=", "--max-recursion=", "--max-files=", "--max-scantime=",
        "--alert-encrypted"},
       true,
       {{"PATH...", "the files and folders to scan (folders with everything below them)"},
        {"--quick", "scan the program files, Windows, Documents, Downloads and Desktop folders"},
        {"--full", "scan every fixed and removable drive"},
        {"--processes", "scan every running program and the program images mapped into it"},
        {"--heuristics", "use the heuristic checks (the default of Setting.ini otherwise)"},
        {"--no-heuristics", "leave the heuristic checks out"},
        {"--archives", "look into archives and compressed files (ZIP, 7z, RAR, tar, gzip, xz, CAB, ISO, ...)"},
        {"--no-archives", "leave archives unopened"},
        {"--filter-ext", "check only files whose extension is on the program's list"},
        {"--filter-size", "leave out files above the size limit"},
        {"--entry=file|realtime|process", "the chain of checks: a scan's, real-time protection's or the process scan's"},
        {"--db=FILE", "use this signature database instead of the AppFolder's"},
        {"--threads=N", "check with N threads (1 to 999)"},
        {"--json", "print each detection as a JSON object, one a line"},
        {"--fix=quarantine|delete", "after the scan, quarantine or delete every detection and print each outcome"},
        {"--show-excluded", "print each excluded file as PATH: Excluded"},
        {"--show-skipped", "print each file not fully scanned as PATH: REASON SKIPPED"},
        {"--alert-exceeds-max", "report each file not fully scanned as a detection Heuristics.Limits.Exceeded.REASON"},
        {"--no-cache", "read every file, also those the clean-file cache knows"},
        {"--service[=SOCKET]", "let the running scan service check the files (default socket /run/zefo/zefod.sock)"},
        {"--database=PATH", "use the ClamAV and YARA signature files of PATH (a file or folder; repeatable) instead of the default set"},
        {"--all-match", "report every name a file has, not only the first"},
        {"--detect-pua", "load the signatures of possibly unwanted programs too (.ndu, .ldu, .hdu, ...)"},
        {"--max-filesize=SIZE", "read no file, nor object inside one, larger than SIZE past the checks (K or M may follow; default 100M)"},
        {"--max-scansize=SIZE", "read at most SIZE of what one file holds (default 400M)"},
        {"--max-recursion=N", "open containers at most N deep (default 17)"},
        {"--max-files=N", "open at most N objects inside one file (default 10000)"},
        {"--max-scantime=MS", "spend at most MS milliseconds on one file (default 120000)"},
        {"--alert-encrypted", "report an encrypted archive or document as a detection Heuristics.Encrypted.FORMAT"},
        {"--history-kind=KIND", "the kind the scan history records (default: the scan's own)"},
        {"--help", "print this help"}}},
      {"quarantine", RunQuarantine, "move files into the quarantine, list it, restore or delete them",
       {"quarantine add PATH...", "quarantine list [--json]", "quarantine restore NAME [DEST]", "quarantine delete NAME"},
       {"add", "list", "restore", "delete", "--json"},
       true,
       {{"add PATH...", "move the files into the quarantine; prints each quarantine file"},
        {"list [--json]", "print each quarantined file: name, old path, quarantine file"},
        {"restore NAME [DEST]", "put a file back at its old path, or into the folder or file DEST; NAME as list prints it, or the quarantine file"},
        {"delete NAME", "delete a quarantine file for good"},
        {"--json", "list: one JSON object a file, then a summary object"},
        {"--help", "print this help"}}},
      {"exclude", RunExclude, "list, add or remove what every scan leaves out (a folder, a file or *.EXT)",
       {"exclude list", "exclude add ITEM", "exclude remove ITEM"},
       {"list", "add", "remove"},
       true,
       {{"list", "print every exclusion, one a line"},
        {"add ITEM", "leave out a folder (and all below it), a file, or *.EXT"},
        {"remove ITEM", "take an exclusion out of the list"},
        {"--help", "print this help"}}},
      {"history", RunHistory, "list the recorded scans, show one with its detections, or clear them",
       {"history list [--json] [--db=FILE]", "history show ID [--json] [--db=FILE]", "history clear [--db=FILE]"},
       {"list", "show", "clear", "--json", "--db="},
       false,
       {{"list", "print every recorded scan: id, start, end, kind, targets and counts"},
        {"show ID", "print one scan with its detections and the actions taken"},
        {"clear", "forget every recorded scan"},
        {"--json", "print JSON objects instead of lines; list ends with a summary object"},
        {"--db=FILE", "use this history file instead of ~/.local/share/zefo/history.sqlite"},
        {"--help", "print this help"}}},
      {"schedule", RunSchedule, "list, add or remove scheduled scans (systemd user timers)",
       {"schedule list", "schedule add daily|weekly[:DAY] HH:MM quick|full|PATH", "schedule remove ID"},
       {"list", "add", "remove", "daily", "weekly", "quick", "full"},
       true,
       {{"list", "print every scheduled scan: id, when, what"},
        {"add daily|weekly[:DAY] HH:MM quick|full|PATH", "make a systemd user timer that runs that scan"},
        {"remove ID", "remove a scheduled scan and its timer"},
        {"--help", "print this help"}}},
      {"onaccess", RunOnAccess, "say whether the scan service's on-access protection is on",
       {"onaccess status [--service=SOCKET]"},
       {"status", "--service="},
       false,
       {{"status", "print what the scan service watches, its mode and its counters"},
        {"--service=SOCKET", "ask the service at this socket (default /run/zefo/zefod.sock)"},
        {"--help", "print this help"}}},
      {"watch", RunWatch, "check the folders the file manager shows, as real-time protection does",
       {"watch [--json]"},
       {"--json"},
       false,
       {{"--json", "print each detection as a JSON object, one a line"},
        {"--help", "print this help"}}},
      {"ps", RunPs, "list processes (hidden ones too), their modules; pause, resume or end them",
       {"ps list [--json]", "ps modules PID", "ps pause|resume PID...", "ps kill PID"},
       {"list", "modules", "pause", "resume", "kill", "--json"},
       false,
       {{"list", "print every process with its flags (hidden ones too)"},
        {"modules PID", "print the modules mapped into a process"},
        {"pause|resume PID...", "stop or continue processes"},
        {"kill PID", "end a process"},
        {"--json", "list: one JSON object a process"},
        {"--help", "print this help"}}},
      {"startup", RunStartup, "list what starts at logon and enable, disable or delete it",
       {"startup list", "startup paths", "startup resolve COMMAND", "startup enable|disable|delete ROW"},
       {"list", "paths", "resolve", "enable", "disable", "delete"},
       false,
       {{"list", "print every entry that starts at logon, numbered"},
        {"paths", "print the registry keys and folders that are looked at"},
        {"resolve COMMAND", "print the file a startup command line runs"},
        {"enable|disable|delete ROW", "switch on, switch off or remove the entry of that row"},
        {"--help", "print this help"}}},
      {"tweak", RunTweak, "show or apply the registry tweaks",
       {"tweak show", "tweak apply [NAME=0|1|2]... [--owner=TEXT] [--org=TEXT]"},
       {"show", "apply", "--owner=", "--org="},
       false,
       {{"show", "print each tweak with its value"},
        {"apply [NAME=0|1|2]...", "write the named tweaks (the others stay)"},
        {"--owner=TEXT", "apply: the registered owner"},
        {"--org=TEXT", "apply: the registered organisation"},
        {"--help", "print this help"}}},
      {"lock", RunLock, "show, add or remove the USB autorun lock of drives",
       {"lock status [ROOT...]", "lock add ROOT...", "lock remove ROOT..."},
       {"status", "add", "remove"},
       false,
       {{"status [ROOT...]", "say whether each drive root is locked (all drives without a ROOT)"},
        {"add ROOT...", "lock the drive roots against autorun files"},
        {"remove ROOT...", "take the lock away"},
        {"--help", "print this help"}}},
      {"attrib", RunAttrib, "repair the attributes of the files in a folder",
       {"attrib [--archive] [--read-only] [--hidden] [--system] FOLDER"},
       {"--archive", "--read-only", "--hidden", "--system"},
       true,
       {{"FOLDER", "the folder whose files and folders are repaired"},
        {"--archive", "set the archive attribute"},
        {"--read-only", "set the read-only attribute"},
        {"--hidden", "set the hidden attribute"},
        {"--system", "set the system attribute"},
        {"--help", "print this help"}}},
      {"drives", RunDrives, "list the machine's drives and their kinds", {"drives"}, {}, false,
       {{"--help", "print this help"}}},
      {"shell", RunShell, "show or change the start at logon and the file manager's scan action",
       {"shell status", "shell run-at-startup on|off", "shell register", "shell unregister"},
       {"status", "run-at-startup", "register", "unregister", "on", "off"},
       false,
       {{"status", "say whether the program starts at logon and the scan action is installed"},
        {"run-at-startup on|off", "switch the start at logon"},
        {"register", "install the file managers' \"Scan with ZEFO Antivirus Plus\""},
        {"unregister", "remove it"},
        {"--help", "print this help"}}},
      {"reg", RunReg, "read and write the machine's registry",
       {"reg read|read-dword|raw ROOT KEY NAME", "reg list|keys ROOT KEY", "reg write|write-expand ROOT KEY NAME TEXT",
        "reg write-dword ROOT KEY NAME N", "reg create|delete-key ROOT KEY", "reg delete-value ROOT KEY NAME"},
       {"read", "read-dword", "raw", "list", "keys", "write", "write-expand", "write-dword", "create", "delete-key",
        "delete-value"},
       false,
       {{"read|read-dword|raw ROOT KEY NAME", "print a value as text, as a number, or its type and bytes"},
        {"list|keys ROOT KEY", "print the values or the subkeys of a key"},
        {"write|write-expand ROOT KEY NAME TEXT", "write a text value"},
        {"write-dword ROOT KEY NAME N", "write a number value"},
        {"create|delete-key ROOT KEY", "create or delete a key"},
        {"delete-value ROOT KEY NAME", "delete a value"},
        {"--help", "print this help"}}},
      {"db", RunDb, "show, list, look up or add to a signature database; the ClamAV signature set's status, or check one",
       {"db info FILE", "db list FILE", "db lookup FILE FINGERPRINT", "db add FILE NAME SAMPLE...",
        "db status [--json] [--database=PATH]...", "db check PATH..."},
       {"info", "list", "lookup", "add", "status", "check", "--json", "--database="},
       true,
       {{"info FILE", "print the database's date and record count"},
        {"list FILE", "print every record: fingerprint and name"},
        {"lookup FILE FINGERPRINT", "print the name a fingerprint has"},
        {"add FILE NAME SAMPLE...", "add the samples' fingerprints under NAME"},
        {"status [--json] [--database=PATH]...", "print every source of the signature set: kind, version, date, age, counts, what was not loaded, the index"},
        {"check PATH...", "validate signature files or folders; errors name the file and line"},
        {"--help", "print this help"}}},
      {"fingerprint", RunFingerprint, "print the fingerprints of files", {"fingerprint FILE..."}, {}, true,
       {{"FILE...", "the files; each line: sample fingerprint, power-sum fingerprint, path"},
        {"--help", "print this help"}}},
      {"settings", RunSettings, "show or write a settings file",
       {"settings show FILE", "settings write FILE V1 ... V9"},
       {"show", "write"},
       true,
       {{"show FILE", "print the nine options of a settings file"},
        {"write FILE V1 ... V9", "write a settings file with the nine values (0 or 1)"},
        {"--help", "print this help"}}},
      {"archive", RunArchive, "list the members of a ZIP, GZIP or TAR file, or print one",
       {"archive list FILE", "archive cat FILE INDEX"},
       {"list", "cat"},
       true,
       {{"list FILE", "print the members: index, size, name"},
        {"cat FILE INDEX", "print the member's bytes"},
        {"--help", "print this help"}}},
      {"inflate", RunInflate, "inflate a raw deflate stream", {"inflate [--deflate64] SIZE IN OUT"}, {"--deflate64"}, true,
       {{"SIZE IN OUT", "inflate IN into OUT, SIZE bytes expected"},
        {"--deflate64", "the stream is Deflate64"},
        {"--help", "print this help"}}},
      {"he3", RunHe3, "encode or decode the database's container", {"he3 encode|decode IN OUT"}, {"encode", "decode"}, true,
       {{"encode|decode IN OUT", "pack or unpack IN into OUT"},
        {"--help", "print this help"}}},
      {"xor", RunXor, "apply the settings and quarantine files' XOR", {"xor IN OUT [--key=KEY]"}, {"--key="}, true,
       {{"IN OUT", "write IN with the XOR applied as OUT"},
        {"--key=KEY", "a key of one's own instead of the file formats'"},
        {"--help", "print this help"}}},
      {"pe", RunPe, "show what the checks read of a PE file", {"pe FILE"}, {}, true,
       {{"FILE", "the PE file"},
        {"--help", "print this help"}}},
      {"lnk", RunLnk, "show what the checks read of a shortcut", {"lnk FILE"}, {}, true,
       {{"FILE", "the shortcut"},
        {"--help", "print this help"}}},
  };
  // The same vector is returned on every call, and callers get a reference to it, not a copy.
  return commands;
}

// Searches the table in order, comparing names exactly and with case. It returns the first match,
// or nullptr when no name matches, for example for "Scan", "help" or an empty string.
const CliCommand* FindCliCommand(const std::string& name) {
  for (const CliCommand& c : CliCommands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// A name that is not in the table leaves c null. The loop then never runs and the result is just
// "usage:". For "exclude" the result is "usage: exclude list | exclude add ITEM | exclude remove
// ITEM". The first form gets a leading space and each later one gets " | ".
std::string UsageOf(const std::string& name) {
  const CliCommand* c = FindCliCommand(name);
  std::string out = "usage:";
  for (size_t i = 0; c && i < c->forms.size(); ++i) out += (i ? " | " : " ") + c->forms[i];
  return out;
}

// The std::string wrapper is needed because kGlobalOptions is a char array, and two arrays cannot
// be joined with +.
std::string OverallHelp() {
  std::string out = std::string("usage: zefo-cli ") + kGlobalOptions + " COMMAND ARGS...\n"
                    "       zefo-cli help [COMMAND]\n\ncommands:\n";
  for (const CliCommand& c : CliCommands()) {
    std::string name = c.name;
    // resize pads each name with spaces to 13 characters, so every summary starts at column 15
    // (two spaces of indent plus 13). resize would also cut off any name longer than 13
    // characters. The longest name here is "fingerprint", at 11 characters, so no name is cut.
    name.resize(13, ' ');
    out += "  " + name + c.summary + "\n";
  }
  return out;
}

// Greedy wrapping: a word goes onto the current line unless the line already holds text and adding
// a space plus the word would pass width. In that case the line is stored and a new one starts
// with four spaces and the word. The four-space indent counts toward width. A word longer than
// width is never split and stands alone, so such a line can exceed width. For example, with width
// 10, "a bb ccc dddd" becomes "a bb ccc" and "    dddd".
std::vector<std::string> WrapForm(const std::string& form, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : SplitPieces(form, ' ')) {  // an option in brackets is one word
    // The !line.empty() test keeps the very first word from causing a break, so a first word wider
    // than width does not leave an empty line ahead of it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line = "    " + word;
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
  }
  // Keeps the last, unfinished line. A form with no words yields no lines, so nothing is printed
  // for it.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Each form gets the "zefo-cli " prefix and is wrapped at 72 characters. The first line of the
// first form is prefixed with "usage: ", and every other line gets seven spaces, the same width,
// so all the forms line up. Lines therefore reach at most 79 characters, unless a single word is
// wider than 72.
std::string CommandHelpText(const CliCommand& c) {
  std::string out;
  for (size_t i = 0; i < c.forms.size(); ++i) {
    const std::vector<std::string> lines = WrapForm(std::string("zefo-cli ") + c.forms[i], 72);
    // A form that wraps keeps its continuation lines under the same seven-space margin, plus
    // WrapForm's four-space indent.
    for (size_t k = 0; k < lines.size(); ++k) out += (i == 0 && k == 0 ? "usage: " : "       ") + lines[k] + "\n";
  }
  out += "\n" + std::string(c.summary) + "\n";
  // The blank line before the option list is only written when the command has options. The table
  // gives every command at least "--help", so here it is always written.
  if (!c.options.empty()) out += "\n";
  size_t width = 0;
  // The name column is as wide as the longest option name, but at most 28 characters. For scan,
  // "--entry=file|realtime|process" has 29 characters, so the width becomes 28. That entry then
  // goes onto its own line, while every other scan option fits the column.
  for (const CliOption& o : c.options) width = std::max(width, std::string(o.name).size());
  width = std::min<size_t>(width, 28);
  for (const CliOption& o : c.options) {
    std::string name = o.name;
    // A long name takes its own line; its text follows on the next, under the others.
    if (name.size() > width) name += "\n" + std::string(width + 2, ' ');
    else name.resize(width, ' ');
    // Each option becomes one line: two spaces, the padded name, two spaces, then the description.
    // Nothing wraps the description, so a long one runs past 79 columns.
    out += "  " + name + "  " + o.what + "\n";
  }
  return out;
}

}  // namespace zefo
