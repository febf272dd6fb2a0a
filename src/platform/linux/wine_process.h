// Wine processes: their program file on the host is Wine's loader, while the program they
// run is the Windows program of their command line. These find that program's host file.
#pragma once

#include <cstdint>
#include <string>

namespace zefo {

// True for the host path of Wine's loader (wine, wine64, wine-preloader, wine64-preloader).
bool IsWineLoader(const std::string& host_path);

// The host file of the Windows program a Wine process runs: the first word of its command
// line ("C:\windows\system32\cmd.exe", or a bare name looked up in the system folder),
// resolved on the drives of that process's prefix (its WINEPREFIX, else ~/.wine). Empty when
// it cannot be read or names no file. proc is the process view's root.
std::string WineProgramHostPath(uint32_t id, const std::string& proc = "/proc");

}  // namespace zefo
