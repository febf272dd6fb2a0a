/*
 * Parses the command-line limit and alert options into StageOptions. kLimitOptions and Field's
 * switch share one index order. SetStageOption finds the entry whose prefix starts the argument,
 * checks the value with ParseLimitValue against that entry's cap and suffix rule, then writes it
 * through the field that index names. IsStageOption uses the same prefixes, so any argument it
 * accepts is one SetStageOption either sets or rejects with an error.
 */
#include "unpack/limit_options.h"

#include <array>

namespace zefo {
namespace {

constexpr int64_t kMaxSize = int64_t{4} << 30;  // sizes are capped at 4 GiB, as clamd's

// sized allows a K or M suffix; max caps the value after the suffix is applied.
struct LimitOption {
  const char* prefix;
  bool sized;
  int64_t max;
};

// Entry order must match the indices in Field's switch.
constexpr std::array<LimitOption, 5> kLimitOptions{{
    {"--max-filesize=", true, kMaxSize},
    {"--max-scansize=", true, kMaxSize},
    {"--max-recursion=", false, 4096},
    {"--max-files=", false, 1000000000},
    {"--max-scantime=", false, int64_t{86400} * 1000},
}};

// Recursion goes through a separate int64 because the stored field is narrower, as the cast back
// shows.
int64_t* Field(size_t index, ScanLimits* limits, int64_t* recursion) {
  switch (index) {
    case 0: return &limits->max_file_size;
    case 1: return &limits->max_scan_size;
    case 2: return recursion;
    case 3: return &limits->max_files;
    default: return &limits->max_scan_time_ms;
  }
}

}  // namespace

bool ParseLimitValue(const std::string& text, bool sized, int64_t max, int64_t* out) {
  // At most 18 characters keeps the digits below the int64 range, so stoll cannot overflow.
  if (text.empty() || text.size() > 18) return false;
  const size_t digits = text.find_first_not_of("0123456789");
  // A leading non-digit is refused, which also rules out signs and a bare suffix.
  if (digits == 0) return false;
  int64_t scale = 1;
  if (digits != std::string::npos) {
    // The suffix must be the one last character and is allowed only for sizes, so "20KB" and "5K"
    // for a count both fail.
    if (!sized || digits + 1 != text.size()) return false;
    const char s = text[digits];
    if (s == 'k' || s == 'K') scale = 1024;
    else if (s == 'm' || s == 'M') scale = 1024 * 1024;
    else return false;
  }
  const int64_t n = std::stoll(text.substr(0, digits));
  // Comparing against max / scale avoids overflowing the product. For "400M", the cap of 4 GiB
  // divided by 1 MiB is 4096, and 400 passes, giving 419430400; "5000M" fails.
  if (n > max / scale) return false;
  *out = n * scale;
  return true;
}

// A prefix match is enough, so a bad value still counts as an option and SetStageOption reports
// it.
bool IsStageOption(const std::string& arg) {
  if (arg == "--alert-encrypted" || arg == "--alert-encrypted-archive") return true;
  for (const LimitOption& o : kLimitOptions) {
    if (arg.rfind(o.prefix, 0) == 0) return true;
  }
  return false;
}

bool SetStageOption(const std::string& arg, StageOptions* options, std::string* error) {
  if (arg == "--alert-encrypted" || arg == "--alert-encrypted-archive") {
    options->alert_encrypted = true;
    return true;
  }
  for (size_t i = 0; i < kLimitOptions.size(); ++i) {
    const LimitOption& o = kLimitOptions[i];
    const std::string prefix = o.prefix;
    if (arg.rfind(prefix, 0) != 0) continue;
    int64_t value = 0;
    if (!ParseLimitValue(arg.substr(prefix.size()), o.sized, o.max, &value)) {
      *error = prefix.substr(0, prefix.size() - 1) + " needs a number" + (o.sized ? " (K or M may follow)" : "") +
               " up to " + std::to_string(o.max);
      return false;
    }
    // The value is at most 4096 here, so it fits when cast back.
    int64_t recursion = options->limits.max_recursion;
    *Field(i, &options->limits, &recursion) = value;
    options->limits.max_recursion = static_cast<int>(recursion);
    return true;
  }
  *error = "unknown option " + arg;
  return false;
}

}  // namespace zefo
