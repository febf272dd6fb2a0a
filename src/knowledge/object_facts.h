// What the signature stage needs to know of an object before matching: its type (as the
// target types of body signatures name them), where its entry point and sections are, the
// import list of a PE (for import hashes), and the normalised text of ASCII text.
//
// Which buffers each target sees (as clamscan 1.4.6 was seen to do): a compound file (OLE2)
// is target 2 in its raw bytes, its streams are objects of their own typed by their bytes,
// and a VBA module's source is a script (target 0 only) in its normalised form; a mail (an
// RFC 822 message or an mbox) is target 4 in its raw bytes and is not normalised as text; a
// web page is never matched raw: its normalised texts (see unpack/html_normalise.h) are, by
// targets 0 and 3; ASCII text is matched raw and, by targets 0 and 7, normalised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/signature_offset.h"

namespace zefo::knowledge {

enum class ObjectType : uint8_t { kBinaryData, kPe, kElf, kMachO, kPdf, kText, kHtml, kOle2, kMail, kScript, kOtherKnown };

struct ObjectFacts {
  ObjectType type = ObjectType::kBinaryData;
  ObjectLayout layout;
  // "dll.function,..." of a PE's imports (empty when none or not a PE).
  std::string imports;
};

ObjectFacts ExamineObject(std::string_view bytes);

// ASCII text as body signatures of targets 0 and 7 see it: lower-cased, every run of
// white space one space.
std::string NormaliseText(std::string_view bytes);

// Whether a body signature of that target looks at an object of that type, in the raw
// bytes or (normalised) in a normalised text (of ASCII text, or of a web page).
bool TargetApplies(uint8_t target, ObjectType type, bool normalised);

}  // namespace zefo::knowledge
