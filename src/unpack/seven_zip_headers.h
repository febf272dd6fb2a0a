// The two headers of a 7z archive that hold its layout: the signature header at the start
// (with the next header's place, size and CRC) and the next header it points to.
#pragma once

#include "unpack/object_source.h"

namespace zefo {

// Whether the signature header's CRC holds, and the next header lies inside the object and
// its CRC holds too. Checked before a reader parses the next header, so that
// damaged counts in it (a file count of millions in a few bytes) are never acted on.
bool SevenZipHeadersHold(const ObjectSource& source);

}  // namespace zefo
