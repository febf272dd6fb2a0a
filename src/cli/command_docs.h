// What the build makes of the command table: the source of the zefo-cli(1) manual page (in
// scdoc's markup) and the bash completion script.
#pragma once

#include <string>

namespace zefo {

std::string CliManualScdoc();
std::string BashCompletionScript();

}  // namespace zefo
