// Byte strings that name malware: searched at fixed windows near the start of PE files,
// and in the whole of archive members.
#pragma once

#include <string>
#include <string_view>

#include "core/file_access.h"

namespace zefo {

// The byte strings, by key.
namespace byte_strings {
extern const std::string_view kAlmanA, kAlmanB1, kAlmanB2, kAlmanB3, kRich1, kRich2, kSysyer, kVitro, kRamnit,
    kTeddy, kEicar, kService1, kRunOnce, kKsplood, kService2, kSpooler;
}

// The first "H" at 1-based position 529, "w" at 541, "!" at 551 and "C" at 557.
bool SalityLayout(std::string_view text);

// The content rules of PE files, through the handle; a name or empty text.
std::string ScanContentPatterns(FileAccess& fa, int32_t handle);

}  // namespace zefo
