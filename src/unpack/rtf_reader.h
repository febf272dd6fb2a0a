// RTF documents and the objects embedded in them: each "\objdata" group holds an OLE1
// object as hexadecimal text (a class name, then the object's native data: the Packager's
// file, or a compound file of the class's program).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zefo {

bool LooksLikeRtf(std::string_view head);

// One "\objdata" group's bytes, decoded from hexadecimal (valid for the call). Returns false
// to stop.
using RtfObjectFn = std::function<bool(std::string_view data)>;

struct RtfOutcome {
  bool damaged = false;  // a group that does not end, characters that are not hexadecimal
  bool cut = false;      // an object's bytes reached max
  bool stopped = false;
  int objects = 0;
};

// Gives out every embedded object's data, at most max bytes of each.
RtfOutcome ReadRtf(std::string_view text, size_t max, const RtfObjectFn& object);

// An OLE1 object (version, format, class name, topic, item, native data); false when its
// lengths do not fit.
bool ReadOle1Object(std::string_view data, std::string* class_name, std::string_view* native);

}  // namespace zefo
