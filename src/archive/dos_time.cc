/*
 * Converts archive timestamps into plain calendar fields. DOS fields are unpacked from their bit
 * layout and are rejected as a whole when out of range. Unix seconds are split into days and the
 * time of day, and the days are turned into a civil date.
 */
#include "archive/dos_time.h"

#include <cstdio>

namespace zefo {

std::string DateTime::ToText() const {
  // An all-zero value stands for no date.
  if (*this == DateTime{}) return std::string();
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

DateTime FromDosDateTime(uint16_t d, uint16_t t) {
  // The date packs year-1980, month and day into 7, 4 and 5 bits. The time packs hour, minute and
  // seconds/2 into 5, 6 and 5 bits, so t = 28079 gives 13:45:30.
  DateTime r{1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11, (t >> 5) & 63, (t & 31) * 2};
  // Fields outside the calendar give no date, as the platform's conversion refuses them.
  if (r.month < 1 || r.month > 12 || r.day < 1 || r.hour > 23 || r.minute > 59 || r.second > 59) return DateTime{};
  return r;
}

DateTime FromUnixTime(int64_t s) {
  // Floor division keeps negative times correct: s = -1 gives days = -1 and rest = 86399, which is
  // 23:59:59.
  int64_t days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
  int64_t rest = s - days * 86400;
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int year = static_cast<int>(yoe + era * 400 + (month <= 2));
  int second = static_cast<int>(rest % 60);
  // Seconds are rounded down to even to match the DOS resolution: 59 becomes 58.
  return DateTime{year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), second - second % 2};
}

}  // namespace zefo
