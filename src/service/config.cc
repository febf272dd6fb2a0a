/*
 * Reads configuration text into a ServiceConfig line by line. Each non-comment line splits at its
 * first blanks into key and value, and the key picks a setter from one static map. The setters
 * come from small factories that write through a member pointer. The first unknown key, empty
 * value or bad value stops the parse and reports its line number.
 */
#include "service/config.h"

#include <functional>
#include <map>

namespace zefo {
namespace {

// Only these exact lowercase words and digits count, so "Yes" or "on" fail.
bool ParseBool(const std::string& v, bool* out) {
  if (v == "yes" || v == "true" || v == "1") return *out = true, true;
  if (v == "no" || v == "false" || v == "0") return *out = false, true;
  return false;
}

// A decimal number from min to max, with an optional k/K (KiB) or m/M (MiB) when sized.
bool ParseNumber(const std::string& v, int64_t min, int64_t max, bool sized, int64_t* out) {
  // At most 18 characters keeps the digits within int64_t for stoll. A leading sign or other
  // non-digit fails at the next check.
  if (v.empty() || v.size() > 18) return false;
  size_t digits = v.find_first_not_of("0123456789");
  if (digits == 0) return false;
  int64_t scale = 1;
  if (digits != std::string::npos) {
    // A non-digit is allowed only as the last character of a sized key: "4k" gives 4096, while
    // "4kb" and "4.5m" fail.
    if (!sized || digits + 1 != v.size()) return false;
    const char s = v[digits];
    if (s == 'k' || s == 'K') scale = 1024;
    else if (s == 'm' || s == 'M') scale = 1024 * 1024;
    else return false;
  }
  const int64_t n = std::stoll(v.substr(0, digits));
  // This is checked before multiplying so n * scale cannot overflow. For example, "5000m" against
  // 4 GiB: 4 GiB / 1 MiB is 4096, and 5000 > 4096 is rejected.
  if (n > max / scale) return false;
  *out = n * scale;
  return *out >= min && *out <= max;
}

using Setter = std::function<bool(const std::string& value, ServiceConfig* c)>;

Setter Text(std::string ServiceConfig::*field) {
  // A repeated text key overwrites, so its last line wins.
  return [field](const std::string& v, ServiceConfig* c) { return (c->*field = v), true; };
}
Setter List(std::vector<std::string> ServiceConfig::*field) {
  // A repeated list key appends one entry per line.
  return [field](const std::string& v, ServiceConfig* c) { return (c->*field).push_back(v), true; };
}
Setter Flag(bool ServiceConfig::*field) {
  // A bad flag value leaves the field as it was, since ParseBool writes only on a match.
  return [field](const std::string& v, ServiceConfig* c) { return ParseBool(v, &(c->*field)); };
}
// yes/no into 1/0 over the "not set" of -1.
Setter Choice(int ServiceConfig::*field) {
  return [field](const std::string& v, ServiceConfig* c) {
    bool on;
    if (!ParseBool(v, &on)) return false;
    c->*field = on ? 1 : 0;
    return true;
  };
}
template <typename T>
Setter Number(T ServiceConfig::*field, int64_t min, int64_t max, bool sized = false) {
  // The range check happens in int64_t before the cast to the field's type, and the field is
  // written only when it passes.
  return [=](const std::string& v, ServiceConfig* c) {
    int64_t n;
    if (!ParseNumber(v, min, max, sized, &n)) return false;
    c->*field = static_cast<T>(n);
    return true;
  };
}

const std::map<std::string, Setter>& Keys() {
  // Built once on first use. Keys match exactly and case-sensitively. AlertEncrypted and
  // AlertEncryptedArchive both set alert_encrypted, so whichever comes later wins.
  static const std::map<std::string, Setter> keys = {
      {"LocalSocket", Text(&ServiceConfig::local_socket)},
      {"LocalSocketMode",
       [](const std::string& v, ServiceConfig* c) {
         // Takes up to four octal digits: "660" gives 0660, which is 432; "8" fails.
         if (v.empty() || v.size() > 4 || v.find_first_not_of("01234567") != std::string::npos) return false;
         c->local_socket_mode = static_cast<uint32_t>(std::stoul(v, nullptr, 8));
         return true;
       }},
      {"LocalSocketGroup", Text(&ServiceConfig::local_socket_group)},
      {"TCPSocket", Number(&ServiceConfig::tcp_port, 1, 65535)},
      {"TCPAddr", Text(&ServiceConfig::tcp_addr)},
      {"MaxThreads", Number(&ServiceConfig::max_threads, 1, 256)},
      {"MaxQueue", Number(&ServiceConfig::max_queue, 1, 100000)},
      {"MaxConnections", Number(&ServiceConfig::max_connections, 1, 100000)},
      {"MaxConnectionQueueLength", Number(&ServiceConfig::max_connection_queue_length, 1, 65535)},
      {"MaxCommandLength", Number(&ServiceConfig::max_command_length, 64, 1 << 20, true)},
      {"StreamMaxLength", Number(&ServiceConfig::stream_max_length, 1, int64_t{4} << 30, true)},
      {"MaxReplyBuffer", Number(&ServiceConfig::max_reply_buffer, 4096, int64_t{1} << 30, true)},
      {"CommandReadTimeout", Number(&ServiceConfig::command_read_timeout, 1, 86400)},
      {"IdleTimeout", Number(&ServiceConfig::idle_timeout, 1, 86400)},
      {"ExcludePath", List(&ServiceConfig::exclude_paths)},
      {"DatabaseDirectory", List(&ServiceConfig::database_directories)},
      {"DetectPUA", Flag(&ServiceConfig::detect_pua)},
      {"SelfCheck", Number(&ServiceConfig::self_check, 0, 86400 * 30)},
      {"CacheDirectory", Text(&ServiceConfig::cache_directory)},
      {"AlertExceedsMax", Flag(&ServiceConfig::alert_exceeds_max)},
      {"ScanArchive", Choice(&ServiceConfig::scan_archive)},
      {"HeuristicScan", Choice(&ServiceConfig::heuristic_scan)},
      {"MaxRecursion", Number(&ServiceConfig::max_recursion, 0, 4096)},
      {"MaxFiles", Number(&ServiceConfig::max_files, 0, 1000000000)},
      {"MaxFileSize", Number(&ServiceConfig::max_file_size, 0, int64_t{4} << 30, true)},
      {"MaxScanSize", Number(&ServiceConfig::max_scan_size, 0, int64_t{4} << 30, true)},
      {"MaxScanTime", Number(&ServiceConfig::max_scan_time, 0, int64_t{86400} * 1000)},
      {"AlertEncrypted", Flag(&ServiceConfig::alert_encrypted)},
      {"AlertEncryptedArchive", Flag(&ServiceConfig::alert_encrypted)},
      {"LogFile", Text(&ServiceConfig::log_file)},
      {"TemporaryDirectory", Text(&ServiceConfig::temporary_directory)},
      {"Foreground", Flag(&ServiceConfig::foreground)},
      {"StateDirectory", Text(&ServiceConfig::state_directory)},
      {"OnAccess", Flag(&ServiceConfig::on_access)},
      {"OnAccessIncludePath", List(&ServiceConfig::on_access_include_paths)},
      {"OnAccessExcludePath", List(&ServiceConfig::on_access_exclude_paths)},
      {"OnAccessExcludeUname", List(&ServiceConfig::on_access_exclude_unames)},
      {"OnAccessPrevention", Flag(&ServiceConfig::on_access_prevention)},
      {"OnAccessAction",
       [](const std::string& v, ServiceConfig* c) {
         if (v != "report" && v != "quarantine") return false;
         c->on_access_action = v;
         return true;
       }},
      {"OnAccessDeadline", Number(&ServiceConfig::on_access_deadline_ms, 1, 60000)},
      {"OnAccessMaxThreads", Number(&ServiceConfig::on_access_max_threads, 1, 64)},
      {"OnAccessTestDelay", Number(&ServiceConfig::on_access_test_delay_ms, 0, 60000)},
      {"OnAccessMaxFileSize", Number(&ServiceConfig::on_access_max_file_size, 1, int64_t{4} << 30, true)},
  };
  return keys;
}

// CR counts as a blank, so CRLF line endings are trimmed with the rest.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool SetServiceConfigKey(const std::string& key, const std::string& value, ServiceConfig* config,
                         std::string* error) {
  // The checks run in order: unknown key, then empty value, then the setter's own parse. error is
  // written only on failure.
  const auto it = Keys().find(key);
  if (it == Keys().end()) {
    *error = "unknown key " + key;
    return false;
  }
  if (value.empty()) {
    *error = key + " needs a value";
    return false;
  }
  if (!it->second(value, config)) {
    *error = "bad value for " + key + ": " + value;
    return false;
  }
  return true;
}

bool ParseServiceConfig(const std::string& text, ServiceConfig* config, std::string* error) {
  size_t pos = 0;
  // The pos == 0 term lets an empty text run one pass. The break below ends the loop at the last
  // line, whether or not the text ends in LF.
  for (int line_no = 1; pos < text.size() || pos == 0; ++line_no) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t b = 0;
    while (b < line.size() && IsBlank(line[b])) ++b;
    size_t e = line.size();
    while (e > b && IsBlank(line[e - 1])) --e;
    line = line.substr(b, e - b);
    // Only a line starting with # after trimming is a comment; a # later in the line stays in the
    // value.
    if (!line.empty() && line[0] != '#') {
      size_t k = 0;
      while (k < line.size() && !IsBlank(line[k])) ++k;
      size_t v = k;
      while (v < line.size() && IsBlank(line[v])) ++v;
      std::string why;
      if (!SetServiceConfigKey(line.substr(0, k), line.substr(v), config, &why)) {
        *error = std::to_string(line_no) + ": " + why;
        return false;
      }
    }
    if (end == text.size()) break;
  }
  return true;
}

}  // namespace zefo
