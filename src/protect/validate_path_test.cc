/*
 * Checks ValidatePath on sample location URLs, and checks that paths turned into URLs by
 * ShellLocationUrl come back unchanged.
 */
#include "protect/validate_path.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(ValidatePath, DecodesEscapesOneCodeAfterAnother) {
  struct Case {
    const char* url;
    const char* path;
  } cases[] = {
      {"file:///C:/My%20Files/a%2Bb", "C:\\My Files\\a+b"},
      {"file:///C:/x%2fy", "C:\\x/y"},
      {"%2541", "A"},
      {"%2520", "%20"},
      {"%0A", "%0A"},
      {"file:///C:/caf%C3%A9", "C:\\caf\xC3\xA9"},
      {"file:///C:/100%25/%2", "C:\\100%\\%2"},
      {"file://server/share", "file:\\\\server\\share"},  // a network place stays not local
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidatePath(c.url), c.path) << c.url;
}

TEST(ValidatePath, ShellLocationUrlsRoundTrip) {
  for (const char* path : {"C:\\My Files\\100%\\x", "Z:\\home\\u\\Downloads", "C:\\%2541"}) {
    // C:\%2541 comes back because its "%" goes out as "%25": the 0x25 pass turns "%252541" into
    // "%2541", and no later code matches "%25".
    EXPECT_EQ(ValidatePath(ShellLocationUrl(path)), path) << path;
  }
  EXPECT_EQ(ShellLocationUrl("C:\\a b%"), "file:///C:/a%20b%25");
}

}  // namespace
}  // namespace zefo
