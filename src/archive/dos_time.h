// Calendar date and time of archive members: DOS date/time fields (ZIP) and Unix seconds
// (GZIP, TAR; no time-zone conversion, at the two-second resolution of a DOS time).
#pragma once

#include <cstdint>
#include <string>

namespace zefo {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // "YYYY-MM-DD HH:MM:SS"; empty for the zero value.
  std::string ToText() const;
  bool operator==(const DateTime&) const = default;
};

DateTime FromDosDateTime(uint16_t dos_date, uint16_t dos_time);
DateTime FromUnixTime(int64_t seconds);

}  // namespace zefo
