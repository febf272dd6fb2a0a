#include "cli/command_table.h"

#include "core/command_line.h"

namespace zefo {

const std::vector<CliCommand>& CliCommands() {
  static const std::vector<CliCommand> commands = {
      {"scan", RunScan, "scan files and folders (or the running processes) and report what the checks find",
       {"scan [--heuristics|--no-heuristics] [--archives|--no-archives] [--filter-ext] [--filter-size] "
        "[--entry=file|realtime|process] [--db=FILE] [--database=PATH]... [--threads=N] [--json] [--fix=quarantine|delete] "
        "[--show-excluded] [--show-skipped] [--alert-exceeds-max] [--no-cache] [--service[=SOCKET]] "
        "[--history-kind=KIND] PATH...|--quick|--full",
        "scan --processes [--json] [--db=FILE] [--database=PATH]..."},
       {"--heuristics", "--no-heuristics", "--archives", "--no-archives", "--filter-ext", "--filter-size",
        "--entry=file", "--entry=realtime", "--entry=process", "--db=", "--database=", "--threads=", "--json", "--fix=quarantine",
        "--fix=delete", "--show-excluded", "--show-skipped", "--alert-exceeds-max", "--no-cache", "--service",
        "--service=", "--history-kind=", "--quick", "--full", "--processes"},
       true},
      {"quarantine", RunQuarantine, "move files into the quarantine, list it, restore or delete them",
       {"quarantine add PATH...", "quarantine list", "quarantine restore QFILE [DEST]", "quarantine delete QFILE"},
       {"add", "list", "restore", "delete"},
       true},
      {"exclude", RunExclude, "list, add or remove what every scan leaves out (a folder, a file or *.EXT)",
       {"exclude list", "exclude add ITEM", "exclude remove ITEM"},
       {"list", "add", "remove"},
       true},
      {"history", RunHistory, "list the recorded scans, show one with its detections, or clear them",
       {"history list [--json] [--db=FILE]", "history show ID [--json] [--db=FILE]", "history clear [--db=FILE]"},
       {"list", "show", "clear", "--json", "--db="},
       false},
      {"schedule", RunSchedule, "list, add or remove scheduled scans (systemd user timers)",
       {"schedule list", "schedule add daily|weekly[:DAY] HH:MM quick|full|PATH", "schedule remove ID"},
       {"list", "add", "remove", "daily", "weekly", "quick", "full"},
       true},
      {"onaccess", RunOnAccess, "say whether the scan service's on-access protection is on",
       {"onaccess status [--service=SOCKET]"},
       {"status", "--service="},
       false},
      {"watch", RunWatch, "check the folders the file manager shows, as real-time protection does",
       {"watch [--json]"},
       {"--json"},
       false},
      {"ps", RunPs, "list processes (hidden ones too), their modules; pause, resume or end them",
       {"ps list [--json]", "ps modules PID", "ps pause|resume PID...", "ps kill PID"},
       {"list", "modules", "pause", "resume", "kill", "--json"},
       false},
      {"startup", RunStartup, "list what starts at logon and enable, disable or delete it",
       {"startup list", "startup paths", "startup resolve COMMAND", "startup enable|disable|delete ROW"},
       {"list", "paths", "resolve", "enable", "disable", "delete"},
       false},
      {"tweak", RunTweak, "show or apply the registry tweaks",
       {"tweak show", "tweak apply [NAME=0|1|2]... [--owner=TEXT] [--org=TEXT]"},
       {"show", "apply", "--owner=", "--org="},
       false},
      {"lock", RunLock, "show, add or remove the USB autorun lock of drives",
       {"lock status [ROOT...]", "lock add ROOT...", "lock remove ROOT..."},
       {"status", "add", "remove"},
       false},
      {"attrib", RunAttrib, "repair the attributes of the files in a folder",
       {"attrib [--archive] [--read-only] [--hidden] [--system] FOLDER"},
       {"--archive", "--read-only", "--hidden", "--system"},
       true},
      {"drives", RunDrives, "list the machine's drives and their kinds", {"drives"}, {}, false},
      {"shell", RunShell, "show or change the start at logon and the file manager's scan action",
       {"shell status", "shell run-at-startup on|off", "shell register", "shell unregister"},
       {"status", "run-at-startup", "register", "unregister", "on", "off"},
       false},
      {"reg", RunReg, "read and write the machine's registry",
       {"reg read|read-dword|raw ROOT KEY NAME", "reg list|keys ROOT KEY", "reg write|write-expand ROOT KEY NAME TEXT",
        "reg write-dword ROOT KEY NAME N", "reg create|delete-key ROOT KEY", "reg delete-value ROOT KEY NAME"},
       {"read", "read-dword", "raw", "list", "keys", "write", "write-expand", "write-dword", "create", "delete-key",
        "delete-value"},
       false},
      {"db", RunDb, "show, list, look up or add to a signature database",
       {"db info FILE", "db list FILE", "db lookup FILE FINGERPRINT", "db add FILE NAME SAMPLE..."},
       {"info", "list", "lookup", "add"},
       true},
      {"fingerprint", RunFingerprint, "print the fingerprints of files", {"fingerprint FILE..."}, {}, true},
      {"settings", RunSettings, "show or write a settings file",
       {"settings show FILE", "settings write FILE V1 ... V9"},
       {"show", "write"},
       true},
      {"archive", RunArchive, "list the members of a ZIP, GZIP or TAR file, or print one",
       {"archive list FILE", "archive cat FILE INDEX"},
       {"list", "cat"},
       true},
      {"inflate", RunInflate, "inflate a raw deflate stream", {"inflate [--deflate64] SIZE IN OUT"}, {"--deflate64"}, true},
      {"he3", RunHe3, "encode or decode the database's container", {"he3 encode|decode IN OUT"}, {"encode", "decode"}, true},
      {"xor", RunXor, "apply the settings and quarantine files' XOR", {"xor IN OUT [--key=KEY]"}, {"--key="}, true},
      {"pe", RunPe, "show what the checks read of a PE file", {"pe FILE"}, {}, true},
      {"lnk", RunLnk, "show what the checks read of a shortcut", {"lnk FILE"}, {}, true},
  };
  return commands;
}

const CliCommand* FindCliCommand(const std::string& name) {
  for (const CliCommand& c : CliCommands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::string UsageOf(const std::string& name) {
  const CliCommand* c = FindCliCommand(name);
  std::string out = "usage:";
  for (size_t i = 0; c && i < c->forms.size(); ++i) out += (i ? " | " : " ") + c->forms[i];
  return out;
}

std::string OverallHelp() {
  std::string out = std::string("usage: zefo-cli ") + kGlobalOptions + " COMMAND ARGS...\n"
                    "       zefo-cli help [COMMAND]\n\ncommands:\n";
  for (const CliCommand& c : CliCommands()) {
    std::string name = c.name;
    name.resize(13, ' ');
    out += "  " + name + c.summary + "\n";
  }
  return out;
}

std::vector<std::string> WrapForm(const std::string& form, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : SplitPieces(form, ' ')) {  // an option in brackets is one word
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line = "    " + word;
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string CommandHelpText(const CliCommand& c) {
  std::string out;
  for (size_t i = 0; i < c.forms.size(); ++i) {
    const std::vector<std::string> lines = WrapForm(std::string("zefo-cli ") + c.forms[i], 72);
    for (size_t k = 0; k < lines.size(); ++k) out += (i == 0 && k == 0 ? "usage: " : "       ") + lines[k] + "\n";
  }
  return out + "\n" + c.summary + "\n";
}

}  // namespace zefo
