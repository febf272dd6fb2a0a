// The line the Home and About pages show for the signature set the program loaded beside its
// own database: "1,234,567 signatures, daily 27850 of 2026-12-17" (the count, then the newest
// database's name, version and build date in UTC, as `zefo-cli db status` writes dates).
#pragma once

#include <string>

#include "knowledge/set_summary.h"

namespace zefo {

// Shown when the set holds no database, and when it did not load.
constexpr char kNoSignatureSetLine[] = "None loaded";
constexpr char kSignatureSetFailedLine[] = "Not loaded (damaged)";

std::string SignatureSetLine(const knowledge::SetSummary& summary);

}  // namespace zefo
