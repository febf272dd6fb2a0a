/*
 * Checks the three page readers on small literal pages and compares each result with the exact
 * expected text. A change to blank, case or reference handling therefore fails a string comparison
 * that names the page.
 */
#include "unpack/html_normalise.h"

#include <gtest/gtest.h>

#include <vector>

namespace zefo {
namespace {

// One page goes through all three texts. In nocomment, the CR/LF after the first tag and the
// comment vanish, and the script's blanks are dropped. In scripts, the same blanks stay as single
// spaces. In notags, everything between 'world' and the script collapses to one space.
TEST(HtmlNormaliseTest, ThreeTexts) {
  const std::string page =
      "<HTML>\r\n<!-- a comment -->\n<Body  BGCOLOR=Red>Hello\t\tWORLD &amp; &#65;&#x42;"
      "<SCRIPT language=\"JavaScript\">Var  X = 1;</SCRIPT><style>p {}</style></Body></HTML>";
  const NormalisedHtml n = NormaliseHtml(page);
  EXPECT_EQ(n.nocomment,
            "<html><body bgcolor=red>hello world & ab<script language=\"javascript\">varx=1;</script>"
            "<style>p{}</style></body></html>");
  EXPECT_EQ(n.notags, " hello world ");
  EXPECT_EQ(n.scripts, "var x = 1;\n");
  // A page limit of 10 bytes is below this page's size, so nocomment comes back empty.
  HtmlLimits small;
  small.max_normalise = 10;
  EXPECT_TRUE(NormaliseHtml(page, small).nocomment.empty());
}

// Blanks as they are kept or dropped around tags, in tags and at the ends.
TEST(HtmlNormaliseTest, BlanksAroundTags) {
  // Each case gives one page and the two texts expected from it. The href case shows that notags
  // keeps the URL's case while nocomment lowers it.
  struct Case {
    const char* page;
    const char* nocomment;
    const char* notags;
  } cases[] = {
      {"x\n<p>a  b</p>\ny", "x <p>a b</p>y", "x a b y"},
      {"<p>a</p>  <p>b</p>\n", "<p>a</p><p>b</p>", " a b "},
      {"<p>a <b>b</b></p>", "<p>a <b>b</b></p>", " a b "},
      {"<p> a</p>", "<p>a</p>", " a "},
      {"<p  CLASS = \"X Y\"  >t</p>", "<p class=\"x y\">t</p>", " t "},
      {"<p>x&amp;y&foo;z</p>", "<p>x&y&foo;z</p>", " x y z "},
      {"plain text only", "plain text only", "plain text only"},
      {"<p>a<a href=\"http://E.com/X\">link</a>b</p>", "<p>a<a href=\"http://e.com/x\">link</a>b</p>",
       " a http://E.com/X link b "},
  };
  // Streaming the page into each expectation names the failing case in the test output.
  for (const Case& c : cases) {
    const NormalisedHtml n = NormaliseHtml(c.page);
    EXPECT_EQ(n.nocomment, c.nocomment) << c.page;
    EXPECT_EQ(n.notags, c.notags) << c.page;
  }
}

// Three blocks come back: the unquoted and quoted language values (both lowered) and the unclosed
// last block, which runs to the page's end. The tag named scripting is not taken as a script
// block.
TEST(HtmlNormaliseTest, ScriptBlocksWithTheirLanguage) {
  const std::string page =
      "<script language=VBScript>MsgBox 1</script><SCRIPT type='text/javascript'>alert(2)</SCRIPT>"
      "<scripting>no</scripting><script>unclosed";
  std::vector<std::pair<std::string, std::string>> got;
  ForEachScript(page, [&got](const std::string& language, std::string_view text) {
    got.emplace_back(language, std::string(text));
    return true;
  });
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (std::pair<std::string, std::string>("vbscript", "MsgBox 1")));
  EXPECT_EQ(got[1], (std::pair<std::string, std::string>("javascript", "alert(2)")));
  EXPECT_EQ(got[2].second, "unclosed");
}

// A base64 URI, a %XX one inside a style's url() and an upper-case DATA:/BASE64 one are decoded.
// 'metadata:' inside text is not taken as a URI. 'TWFu' decodes to 'Man'.
TEST(HtmlNormaliseTest, DataUrisDecoded) {
  const std::string page =
      "<a href=\"data:application/octet-stream;base64,TWFu\">x</a>"
      "<div style=\"background:url(data:text/plain,a%20b)\"></div>"
      "<p>metadata:not-a-uri,x</p><img src='DATA:image/png;BASE64,QUJD'>";
  std::vector<std::pair<std::string, std::string>> got;
  EXPECT_TRUE(ForEachDataUri(page, 100, [&got](const std::string& media, std::string_view bytes) {
    got.emplace_back(media, std::string(bytes));
    return true;
  }));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].second, "Man");
  EXPECT_EQ(got[1].second, "a b");
  EXPECT_EQ(got[2].first, "image/png");
  EXPECT_EQ(got[2].second, "ABC");
}

}  // namespace
}  // namespace zefo
