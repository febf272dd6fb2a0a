/*
 * Builds text from the command table CliCommands(): the scdoc manual page, a bash completion
 * script and a zsh completion script. All three walk the same table, using each command's name,
 * summary, forms, options, completion words and takes_files flag, so pages and completions follow
 * whatever the table holds. Small helpers escape text for each target: scdoc markup, words joined
 * for a bash single-quoted string, and zsh single-quoted words.
 */
#include "cli/command_docs.h"

#include "cli/command_table.h"

namespace zefo {
namespace {

// Text for scdoc's running text: its markup characters taken literally.
std::string Plain(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A help line as a sentence: capital first letter, full stop.
std::string Sentence(std::string text) {
  // Only a lowercase ASCII first letter is raised; empty text becomes just ".".
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

// Words for a bash single-quoted string (none of the table's words holds a quote).
std::string Words(const std::vector<std::string>& words) {
  std::string out;
  // Words are joined with single spaces and not quoted, so this relies on no word holding a quote.
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// A zsh single-quoted word.
std::string ZshQuoted(const std::string& text) {
  std::string out = "'";
  // Each quote becomes '\'' (close, escaped quote, reopen), so "it's" becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string CliManualScdoc() {
  // The C++ literal "\\\\" is two backslashes in the page, which scdoc shows as one, giving
  // Z:\home\ann\a.exe.
  std::string s =
      "zefo-cli(1)\n\n"
      "# NAME\n\n"
      "zefo-cli - ZEFO Antivirus Plus on the command line\n\n"
      "# SYNOPSIS\n\n"
      "*zefo-cli* [*--app-folder=*_DIR_] [*--machine=*_DIR_] [*--machine-paths*] _COMMAND_ [_ARGS_...]\n\n"
      "*zefo-cli* *help* [_COMMAND_]\n\n"
      "# DESCRIPTION\n\n"
      "*zefo-cli* runs the checks, the quarantine and the system tools of ZEFO Antivirus Plus from "
      "a shell or a script. Files are named by their host paths; the program's own machine (a "
      "Windows-style prefix) names them on its drives, and *--machine-paths* prints those names "
      "instead. *zefo-cli help* _COMMAND_ and *zefo-cli* _COMMAND_ *--help* print a command's synopsis and "
      "options as this page gives them.\n\n"
      "# GLOBAL OPTIONS\n\n"
      "*--app-folder=*_DIR_\n"
      "\tThe program's data folder: the signature database, _Setting.ini_, _Exclusions.txt_ and "
      "the quarantine. Default: the folder beside the program when it may be written, else "
      "_~/.local/share/zefo_, seeded from _/usr/share/zefo_.\n\n"
      "*--machine=*_DIR_\n"
      "\tThe machine (prefix) folder. Default: _$WINEPREFIX_ when set, else "
      "_$XDG_DATA_HOME/zefo/machine_ (_~/.local/share/zefo/machine_).\n\n"
      "*--machine-paths*\n"
      "\tPrint machine paths (_Z:\\\\home\\\\ann\\\\a.exe_) instead of host paths.\n\n"
      "# COMMANDS\n\n";
  for (const CliCommand& c : CliCommands()) {
    std::string summary = c.summary;
    // Unlike Sentence, this conversion has no check, so each summary is expected to start with a
    // lowercase ASCII letter.
    summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
    s += "## " + std::string(c.name) + "\n\n" + Plain(summary) + ".\n\n```\n";
    for (const std::string& form : c.forms) {
      // Each usage form is wrapped at 72 columns inside a fenced block, one output line per
      // wrapped piece.
      for (const std::string& line : WrapForm("zefo-cli " + form, 72)) s += line + "\n";
    }
    s += "```\n\n";
    for (const CliOption& o : c.options) s += "*" + Plain(o.name) + "*\n\t" + Plain(Sentence(o.what)) + "\n\n";
  }
  s += "# OUTPUT\n\n"
       "*scan* prints one line a detection, _PATH_: _NAME_ *FOUND*, then a summary (files scanned, "
       "ignored, excluded, not fully scanned, detected, and the time); with *--json* one JSON object "
       "a line, the last one the summary: {\"summary\":{...}} with every count a number. A file the checks could not finish is never counted clean: "
       "*--show-skipped* prints it as _PATH_: _REASON_ *SKIPPED*. A file or folder that cannot be read "
       "is also named at once on standard error, _PATH_: Access denied; a target that is not there is "
       "named there too, and the other targets are scanned. The signature set is the "
       "_VirDb_ folder and freshclam's _/var/lib/clamav_, or each *--database=*_PATH_ (a file or a "
       "folder); its YARA rules (_.yar_, _.yara_) name what they match *YARA.*_RULE_*.UNOFFICIAL*, "
       "and a set that does not load stops the scan with the file and line (status 2).\n\n"
       "# EXIT STATUS\n\n"
       "*0*\n\tNothing was found, or the command did what it was asked.\n\n"
       "*1*\n\t*scan*: something was found; other commands: what was asked could not be done.\n\n"
       "*2*\n\tA wrong call or an error before any work (the reason on standard error); *scan*: "
       "nothing was found, and a target was missing or a file or folder could not be read.\n\n"
       "# FILES\n\n"
       "_~/.local/share/zefo/history.sqlite_\n\tThe scan history.\n\n"
       "_~/.cache/zefo/clean-files.cache_\n\tFiles found clean (*scan --no-cache* reads every file).\n\n"
       "_~/.cache/zefo/yara-_KEY_.rules_\n\tThe set's YARA rules as compiled, taken while no source changes.\n\n"
       "_~/.config/systemd/user/zefo-scan-ID.timer_\n\tA scheduled scan (ID: its number in *schedule list*).\n\n"
       "# SEE ALSO\n\n"
       "*zefo*(1), *zefod*(8), *zefod.conf*(5)\n";
  return s;
}

std::string BashCompletionScript() {
  std::vector<std::string> names;
  for (const CliCommand& c : CliCommands()) names.push_back(c.name);
  // The generated loop finds the command as the first word that is not an option; bash splits
  // "--opt=value" at the "=", so a word following a lone "=" is an option value and is skipped.
  std::string s =
      "# bash completion for zefo-cli; made by \"zefo-cli help --bash-completion\".\n"
      "_zefo_cli() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} cmd= i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      -*|=) ;;\n"
      "      *) [[ ${COMP_WORDS[i-1]} == = ]] || { cmd=${COMP_WORDS[i]}; break; } ;;\n"
      "    esac\n"
      "  done\n"
      "  local words= files=0\n"
      "  case $cmd in\n"
      "    '') words='--app-folder= --machine= --machine-paths --help help " + Words(names) + "' ;;\n"
      "    help) words='" + Words(names) + "' ;;\n";
  for (const CliCommand& c : CliCommands()) {
    // One case per command: its completion words, and files=1 when file names should be offered
    // too.
    s += "    " + std::string(c.name) + ") words='" + Words(c.words) + "'; files=" + (c.takes_files ? "1" : "0") + " ;;\n";
  }
  s += "  esac\n"
       "  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
       "  if ((files)) && [[ $cur != -* ]]; then\n"
       "    compopt -o filenames 2>/dev/null\n"
       "    COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
       "  fi\n"
       "  [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null\n"
       "  return 0\n"
       "}\n"
       "complete -F _zefo_cli zefo-cli\n";
  return s;
}

std::string ZshCompletionScript() {
  std::string s =
      "#compdef zefo-cli\n"
      "# zsh completion for zefo-cli; made by \"zefo-cli help --zsh-completion\".\n"
      "local -a zefo_commands\n"
      "zefo_commands=(\n";
  for (const CliCommand& c : CliCommands()) {
    std::string summary;
    // Colons in the summary are escaped because _describe splits each entry at the first unescaped
    // colon into name and description.
    for (char ch : std::string(c.summary)) summary += ch == ':' ? std::string("\\:") : std::string(1, ch);
    s += "  " + ZshQuoted(std::string(c.name) + ":" + summary) + "\n";
  }
  s += ")\n"
       "local i cmd=\n"
       "for (( i = 2; i < CURRENT; i++ )); do\n"
       "  [[ $words[i] == -* ]] && continue\n"
       "  cmd=$words[i]\n"
       "  break\n"
       "done\n"
       "case $cmd in\n"
       "  '')\n"
       "    compadd -S '' -- --app-folder= --machine=\n"
       "    compadd -- --machine-paths --help help\n"
       "    _describe -t commands 'zefo-cli command' zefo_commands ;;\n"
       "  help) _describe -t commands 'zefo-cli command' zefo_commands ;;\n";
  for (const CliCommand& c : CliCommands()) {
    s += "  " + std::string(c.name) + ")";
    // A command without completion words gets no compadd, only _files when it takes files.
    if (!c.words.empty()) s += " compadd -- " + Words(c.words) + ";";
    if (c.takes_files) s += " _files;";
    s += " ;;\n";
  }
  s += "esac\n";
  return s;
}

}  // namespace zefo
