// What the build makes of the command table: the source of the zefo-cli(1) manual page (in
// scdoc's markup) and the bash and zsh completion scripts.
#pragma once

#include <string>

namespace zefo {

std::string CliManualScdoc();
std::string BashCompletionScript();
std::string ZshCompletionScript();

}  // namespace zefo
