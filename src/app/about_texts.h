// What the About pages list beside the program's own figures: who does what, and the
// components the program is built with.
#pragma once

#include <array>

namespace zefo {

// A role and who fills it, both as pointers to string literals.
struct AboutRole {
  const char* role;
  const char* who;
};

// The count in the type must match the entries. With fewer initializers, the trailing elements
// would be null pointers.
inline constexpr std::array<AboutRole, 4> kAboutRoles{{{"Project lead", "ZEFO official"},
                                                       {"Scan engine and signatures", "ZEFO engine team"},
                                                       {"Real-time protection and tools", "ZEFO system team"},
                                                       {"User interfaces", "ZEFO desktop team"}}};

// The size is fixed at ten. Adding a line means raising it, and a missing line would leave a null
// pointer at the end.
inline constexpr std::array<const char*, 10> kAboutCredits{{
    "Qt 6 Widgets and Qt SVG - the windows of this program",
    "libarchive, libmspack and libsquashfs - the archives, cabinets and disk images it opens",
    "zlib, bzip2, xz, zstd and lz4 - the compressed files it reads",
    "libyara and PCRE2 - the YARA rules and the regular expressions of signatures",
    "The Debian project - the packages this program is built from",
    "GoogleTest and Google Benchmark - its tests and measurements",
    "libFuzzer - the fuzzing of every reader of outside bytes",
    "Liberation and DejaVu fonts",
    "Everyone who sent us samples and reports",
    "Thanks to all users of ZEFO Antivirus Plus",
}};

}  // namespace zefo
