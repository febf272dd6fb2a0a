// Judges one unpacked archive member by its bytes and its name.
#pragma once

#include <string>

#include "core/file_access.h"
#include "detection/detection_record.h"

namespace zefo {

// The detection name of a member, or empty text.
std::string ArchiveMemberVerdict(const Bytes& data, int32_t n, const std::string& member_name,
                                 const YieldHook& yield);

// Adds a row "archive path|> member name" to the sink when the member is named.
void CheckArchiveMember(const Bytes& data, int32_t n, const std::string& member_name,
                        const std::string& archive_path, ResultSink* sink, const YieldHook& yield);

}  // namespace zefo
