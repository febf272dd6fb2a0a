/*
 * Checks IsWebAddress on accepted and refused addresses, and checks that ParseWebLinks lays only
 * valid web values over the defaults.
 */
#include "app/web_links.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(WebLinks, OnlyWebAddressesReplaceDefaults) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.org/", true},   {"http://example.org/a?b=c", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},   {"https://", false},                {"https:///x", false},
      {"https://a b", false},           {"xdg-open http://a", false},       {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.ok) << c.url;
  // The CRLF site line is accepted; the ftp download is refused and keeps its default; "noise" has
  // no '=' and is skipped; social is absent.
  WebLinks l = ParseWebLinks("site=https://a.example/\r\ndownload=ftp://b\nnoise\n");
  EXPECT_EQ(l.site, "https://a.example/");
  EXPECT_EQ(l.download, WebLinks().download);
  EXPECT_EQ(l.social, WebLinks().social);
}

}  // namespace
}  // namespace zefo
