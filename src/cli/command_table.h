// The commands of zefo-cli: what runs each, what it is for, its synopsis forms and the words
// it takes. The one table behind the dispatch, --help, "help COMMAND", the usage lines of
// wrong calls, the manual page and the shell completion.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_context.h"

namespace zefo {

// One line of a command's help: an option, a subcommand or an argument, and what it does.
struct CliOption {
  const char* name;
  const char* what;
};

struct CliCommand {
  const char* name;
  int (*run)(CliContext&, const CommandArgs&);
  const char* summary;             // one line, for --help and the manual's NAME-like list
  std::vector<std::string> forms;  // synopsis forms after "zefo-cli", each a full call
  std::vector<std::string> words;  // subcommands and options, for completion
  bool takes_files = false;        // completion offers file names too
  std::vector<CliOption> options;  // one line each in "COMMAND --help" and the manual
};

// Every command, in the order --help lists them.
const std::vector<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(const std::string& name);

// The options before the command, as the synopsis shows them.
constexpr char kGlobalOptions[] = "[--app-folder=DIR] [--machine=DIR] [--machine-paths]";

// "usage: FORM | FORM ..." of one command (its name must be in the table).
std::string UsageOf(const std::string& name);
// What --help prints: the synopsis and every command with its summary.
std::string OverallHelp();
// A synopsis form in lines of at most width characters where it can be broken (between
// words), the continuation lines indented.
std::vector<std::string> WrapForm(const std::string& form, size_t width);
// What "help COMMAND" and "COMMAND --help" print: the command's forms, wrapped, its summary
// and one line per option saying what it does.
std::string CommandHelpText(const CliCommand& c);

}  // namespace zefo
