// The service's configuration: zefod.conf's "Key Value" lines over the defaults, then the
// command line's options over both. Every limit the service keeps is a key here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zefo {

struct ServiceConfig {
  std::string local_socket = "/run/zefo/zefod.sock";
  uint32_t local_socket_mode = 0660;
  std::string local_socket_group = "root";  // a group name or number
  int tcp_port = 0;                         // 0: no TCP socket
  std::string tcp_addr = "127.0.0.1";
  int max_threads = 10;
  int max_queue = 100;                     // scan requests waiting for a worker
  int max_connections = 2048;              // open client connections
  int max_connection_queue_length = 200;   // the listen backlog
  int max_command_length = 8192;           // bytes of one command with its argument
  int64_t stream_max_length = 100 << 20;   // bytes of one INSTREAM
  int64_t max_reply_buffer = 1 << 20;      // reply bytes waiting for a client that does not read
  int command_read_timeout = 30;           // seconds a started command may take to arrive
  int idle_timeout = 30;                   // seconds a session may wait for its next command
  std::vector<std::string> exclude_paths;  // host paths: each excludes itself and all below it
  // ClamAV signature folders and files; none: the AppFolder's VirDb and /var/lib/clamav.
  std::vector<std::string> database_directories;
  bool detect_pua = false;  // load the PUA variants of the signature files
  int self_check = 600;     // seconds between looks for a changed signature set; 0: never
  std::string cache_directory;  // the signature index and compiled rules; empty: /var/cache/zefo as root, else the user's
  bool alert_exceeds_max = false;
  // Options of the AppFolder's Setting.ini the service overrides: -1 keeps the file's value.
  int scan_archive = -1;     // "Scan ZIP GZIP TAR Archive"
  int heuristic_scan = -1;   // "Use Heuristic Function"
  // The unpacker's limits per scanned file (0: none), as clamd's keys with their defaults.
  int64_t max_recursion = 17;
  int64_t max_files = 10000;
  int64_t max_file_size = 100LL << 20;
  int64_t max_scan_size = 400LL << 20;
  int64_t max_scan_time = 120000;  // ms
  bool alert_encrypted = false;    // an encrypted archive is a Heuristics.Encrypted detection
  std::string log_file;                    // empty: standard error
  std::string temporary_directory;         // empty: $TMPDIR, else /tmp
  bool foreground = false;
  std::string state_directory = "/var/lib/zefo";  // the service's own data (its quarantine)
  // On-access protection.
  bool on_access = false;
  std::vector<std::string> on_access_include_paths;
  std::vector<std::string> on_access_exclude_paths;
  std::vector<std::string> on_access_exclude_unames;
  bool on_access_prevention = false;
  std::string on_access_action = "report";  // report | quarantine
  int on_access_deadline_ms = 5000;
  int on_access_max_threads = 4;
  int64_t on_access_max_file_size = 5 << 20;
  int on_access_test_delay_ms = 0;  // each check waits this long first (to test the deadline)
};

// Reads the lines of a zefod.conf over *config. Blank lines and lines starting with '#'
// are skipped; a key is followed by blanks and its value. False with *error naming the
// line ("LINE: why") for an unknown key, a missing value or a value out of its range.
bool ParseServiceConfig(const std::string& text, ServiceConfig* config, std::string* error);

// Sets one key as a configuration line would; false with *error when the key is unknown
// or the value is bad.
bool SetServiceConfigKey(const std::string& key, const std::string& value, ServiceConfig* config,
                         std::string* error);

}  // namespace zefo
