// The kind of an object told from its first bytes alone, as the extension the name-based
// checks ask for: a shortcut ("LNK"), an autorun file ("INF"), a web page ("HTM"), a program
// ("EXE"), a mail ("EML"), a script ("VBS", "VBE", "JS", "BAT", "SH", "PY", ...), and the
// container kinds ("PDF", "DOC", "RTF", "ZIP", ...). For bytes without a name of their own: a
// stream sent to the service, an object a container hands out unnamed.
#pragma once

#include <string>
#include <string_view>

#include "core/scan_stage.h"

namespace zefo {

// How many leading bytes KindOfContent looks at (it takes fewer, never more).
constexpr size_t kKindHeadBytes = 4096;

// The upper-case extension (without the dot) of what head shows, or empty when it shows
// nothing the checks would go by.
std::string KindOfContent(std::string_view head);

// A file name for an object of that kind: stem and the lower-case extension, or, for an
// autorun file, "autorun.inf" (its check goes by the word in the name). Kind empty: the stem.
std::string NameForKind(const std::string& stem, const std::string& kind);

// Hands out bytes a container found: under `name` when its format gives one, else under `stem`
// with the extension the bytes show (NameForKind); the kind is what the bytes show. Returns
// what StageContext::HandOut returns.
bool HandOutFound(StageContext& context, const ScanObject& container, const std::string& name,
                  const std::string& stem, std::string_view bytes);

// The most bytes a decoder writes for one object: one more than the per-object limit, so
// that the hand-out says which limit an object reached; a bound of its own when there is no
// limit, so that memory stays bounded whatever a format claims.
size_t DecodeLimit(const StageContext& context);

}  // namespace zefo
