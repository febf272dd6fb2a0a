/*
 * Checks ParseServiceConfig two ways: a text of mixed keys must be read over the defaults, and
 * each line of a table of bad lines must fail with its exact "LINE: why" message.
 */
#include "service/config.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(ServiceConfig, ReadsKeysOverDefaults) {
  ServiceConfig c;
  std::string error;
  // The text mixes a comment, a blank line, blanks around key and value, a CRLF ending and a last
  // line with no newline, and all of it must parse. Sizes take binary suffixes: 2M is 2 << 20 and
  // 1k is 1024. ExcludePath given twice appends both values, and "/b c" shows that a value runs to
  // the end of its line, inner blank included.
  ASSERT_TRUE(ParseServiceConfig("# comment\n\n  LocalSocket /tmp/z.sock  \nLocalSocketMode 600\r\n"
                                 "TCPSocket 3310\nMaxThreads 3\nStreamMaxLength 2M\nMaxCommandLength 1k\n"
                                 "ExcludePath /a\nExcludePath /b c\nAlertExceedsMax yes\nOnAccessAction quarantine",
                                 &c, &error))
      << error;
  EXPECT_EQ(c.local_socket, "/tmp/z.sock");
  EXPECT_EQ(c.local_socket_mode, 0600u);
  EXPECT_EQ(c.tcp_port, 3310);
  EXPECT_EQ(c.tcp_addr, "127.0.0.1");  // loopback unless set
  EXPECT_EQ(c.max_threads, 3);
  EXPECT_EQ(c.stream_max_length, 2 << 20);
  EXPECT_EQ(c.max_command_length, 1024);
  EXPECT_EQ(c.exclude_paths, (std::vector<std::string>{"/a", "/b c"}));
  EXPECT_TRUE(c.alert_exceeds_max);
  EXPECT_EQ(c.on_access_action, "quarantine");
  EXPECT_EQ(c.idle_timeout, 30);  // untouched keys keep their defaults
}

TEST(ServiceConfig, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"LocalSocket /x\nNoSuchKey 1", "2: unknown key NoSuchKey"},
      {"MaxThreads", "1: MaxThreads needs a value"},
      {"MaxThreads 0", "1: bad value for MaxThreads: 0"},
      {"MaxThreads ten", "1: bad value for MaxThreads: ten"},
      {"\n\nStreamMaxLength 99999999999G", "3: bad value for StreamMaxLength: 99999999999G"},
      {"TCPSocket 70000", "1: bad value for TCPSocket: 70000"},
      {"LocalSocketMode 9", "1: bad value for LocalSocketMode: 9"},
      {"Foreground maybe", "1: bad value for Foreground: maybe"},
      {"OnAccessAction delete", "1: bad value for OnAccessAction: delete"},
      {"maxthreads 2", "1: unknown key maxthreads"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh config, so whatever a failed parse set before it stopped cannot reach
    // the next case.
    ServiceConfig config;
    std::string error;
    EXPECT_FALSE(ParseServiceConfig(c.text, &config, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace zefo
