// A shell window's location URL as a folder path: "file:///" removed, "/" made "\", and the
// escapes "%20" to "%FF" decoded one code after another in ascending order, so that an escape
// made by an earlier decoding is decoded again when its code comes later ("%2541" gives "A")
// and not when it came earlier ("%2520" gives "%20"). Escapes below "%20" stay as they are.
// A decoded escape becomes that byte, so percent-encoded UTF-8 gives UTF-8 text.
#pragma once

#include <string>

#include "platform/machine_path.h"  // ShellLocationUrl, its counterpart

namespace zefo {

std::string ValidatePath(const std::string& text);

}  // namespace zefo
