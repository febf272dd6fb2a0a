// Byte-compare sub-signatures of logical signatures:
//   TRIGGER(>>N#OPTIONS#CMP[,CMP])  or  TRIGGER(<<N#...)
// TRIGGER is the index of a body-pattern sub-signature; the bytes compared start N bytes
// (decimal or 0x hex) after (>>) or before (<<) the start of that sub-signature's last
// match in the buffer. OPTIONS: one base (i raw binary, h hex text, d decimal text, a hex
// text with a 0x prefix, else decimal), an optional byte order (l, b), an optional e (the
// text must be exactly that many digits), and the number of bytes (1, 2, 4 or 8 for i).
// CMP: <V, >V or =V (V decimal or 0x hex); two comparisons must both hold. Text is read as
// strtoll reads it (leading blanks and a sign allowed, up to the first byte that is not a
// digit); hex text in l order has its bytes swapped. The sub-signature counts once when it
// holds, never more. Forms that load but cannot hold (i or h without a byte order, a
// comparison without a value) are kept and never hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "knowledge/index_format.h"

namespace zefo::knowledge {

// Whether s has the form of a byte-compare sub-signature (an index, then "(<<" or "(>>").
bool IsByteCompare(std::string_view s);

// Parses one; false with why when malformed. The record's logical and subsig are left to
// the caller.
bool ParseByteCompare(std::string_view s, ByteCompareRecord* out, std::string* why);

// Whether the comparison holds over buf for a trigger match starting at trigger_start.
bool ByteCompareHolds(const ByteCompareRecord& r, std::string_view buf, uint64_t trigger_start);

}  // namespace zefo::knowledge
